/*
 * Small components for the meadow: some poll every frame and push a derived value, such as walk
 * speed, blade counts or panel visibility, while others wait for a call such as Play, Answer or
 * BeginDay. They reach their targets through Refs set by the scene or through manager singletons.
 * PauseOnBack and PanelKeeper both take the title and end card's active state from UIManager.
 * Values such as the time scale, the button's place and the building's scale are saved before they
 * are changed, so that they can be put back.
 */
#include "scenes/meadow/MeadowBehaviours.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Input.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/render/Animator.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/ComputeShader.h"
#include "engine/render/PropertyId.h"
#include "engine/render/Quality.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "engine/ui/Text.h"
#include "src/player/Interactable.h"
#include "src/core/DisplayBase.h"
#include "src/game/GameManager.h"
#include "src/herd/Sheep.h"
#include "src/herd/SheepManager.h"
#include "src/land/House.h"
#include "src/game/UIManager.h"
#include "src/game/UpgradeableObject.h"
#include "src/misc/HapticManager.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/RectTransform.h"
#include "src/grass/GrassRenderer.h"

namespace meadow {

namespace {
const int kSpeed = Animator::StringToHash("speed");
}

void GrassQuality::LateUpdate() {
    auto* grass = gameObject().GetComponent<BladeRenderer>();
    if (!grass) return;
    // Must run before the write to segmentsPerBlade below, or the tier's cap would be taken for
    // the grass's own count. Keeping it lets a later, higher tier restore the full number.
    if (_tunedSegments < 0) _tunedSegments = grass->segmentsPerBlade;
    const QualityLevel q = Quality::level();
    constexpr int most = 4;  // what the grass's buffers are sized for
    // A density of 0.6 gives 2.4, rounded to 2; a density of 0.1 rounds to 0 and is raised to 1,
    // so a low tier thins the grass but keeps it.
    grass->bladesPerPoint = std::clamp(static_cast<int>(std::lround(static_cast<float>(most) * q.bladeDensity)), 1, most);
    // The tier can only lower the count: with 5 tuned, a tier of 3 gives 3 and a tier of 8 gives
    // 5. Zero or less means no cap.
    grass->segmentsPerBlade = q.bladeSegments > 0 ? std::min(q.bladeSegments, _tunedSegments) : _tunedSegments;
}

void WalkPace::Update() {
    if (!agent || !animator) return;
    const Vec3 v = agent->velocity();
    const float pace = Vec2(v.x, v.z).magnitude();
    // Only ground speed counts. At the default fullPace, 0.75 gives 0.5 and anything above 1.5
    // stays at 1; the 0.01 floor prevents division by zero.
    animator->SetFloat(kSpeed, std::min(1.f, pace / std::max(fullPace, 0.01f)));
}

void TapToPlay::Play() {
    if (!menu || !menu->gameObject().activeSelf()) return;
    menu->Hide();
    if (GameManager* game = GameManager::instance(); game && !game->gameOn()) game->StartGame();
}

void DaySummary::BeginDay() {
    _startSeconds = Time::timeAsDouble();
    _atStart = GameStats::current();
}

// Subtracts the copy taken by BeginDay, so 130 wool now against 100 then reports 30. The copy is
// left as it was, and a second call still counts from the same start.
void DaySummary::EndDay() {
    const GameStats::Tally& now = GameStats::current();
    GameStats::Tally day;
    day.woolCollected = now.woolCollected - _atStart.woolCollected;
    day.coinsEarned = now.coinsEarned - _atStart.coinsEarned;
    day.sheepBought = now.sheepBought - _atStart.sheepBought;
    day.upgrades = now.upgrades - _atStart.upgrades;
    if (text) text->SetText(Describe(Time::timeAsDouble() - _startSeconds, day));
}

std::string DaySummary::Describe(double seconds, const GameStats::Tally& day) {
    // Part seconds are dropped and negative times become 0: 125.9 gives "2:05". Minutes do not
    // roll into hours, so 3700 gives "61:40".
    const long long whole = seconds > 0.0 ? static_cast<long long>(std::floor(seconds)) : 0;
    const long long s = whole % 60;
    std::string out = "TIME  " + std::to_string(whole / 60) + (s < 10 ? ":0" : ":") + std::to_string(s);
    out += "\nWOOL SHORN  " + std::to_string(day.woolCollected);
    out += "\nCOINS EARNED  " + std::to_string(day.coinsEarned);
    out += "\nSHEEP BOUGHT  " + std::to_string(day.sheepBought);
    out += "\nUPGRADES  " + std::to_string(day.upgrades);
    return out;
}

void RefusalShake::Answer() {
    // Comes before the checks below, so a tap during a shake, or with no target, still asks for
    // the haptic.
    if (HapticManager* h = HapticManager::instance()) h->Failure(false);
    RectTransform* rt = target.get();
    // A tap during the shake lets it finish rather than start again from off its place.
    if (!rt || _shake.active()) return;
    _home = rt->anchoredPosition();
    Ref<RectTransform> r(rt);
    const Vec2 home = _home;
    // Side to side at full strength, dying away: a shake drawn at random may point almost
    // straight up and out of the screen's plane, and then hardly shows.
    const float swings = 24.f * duration, amplitude = strength;  // 24 a second
    _shake = scene()
                 .GetSystem<TweenManager>()
                 .To([] { return 0.f; },
                     [r, home, swings, amplitude](float p) {
                         // As p goes from 0 to 1 the swing shrinks to nothing: with strength 14 it
                         // reaches at most 7 halfway. At p = 1 the factor is 0, so the button ends
                         // at home even when the sine stops mid-swing.
                         const float side = amplitude * (1.f - p) * std::sin(p * swings * 2.f * math::kPi);
                         if (r) r->SetAnchoredPosition({home.x + side, home.y});
                     },
                     1.f, duration)
                 .SetEase(Ease::Linear)
                 .SetTarget(&rt->gameObject())
                 .SetIgnoreTimeScale()
                 .OnComplete([r, home] {
                     if (r) r->SetAnchoredPosition(home);
                 });
}

bool RefusalShake::shaking() const { return _shake.active(); }

void PauseOnBack::Update() {
    if (!Input::GetKeyDown(KeyCode::Escape)) return;
    // Checked before the menus, so a paused day can be resumed whatever else is showing.
    if (_paused) {
        Resume();
        return;
    }
    if (UIManager* ui = UIManager::instance())
        for (const Ref<DisplayBase>& m : {ui->mainMenu, ui->endGameMenu})
            if (m && m->gameObject().activeSelf()) return;
    Pause();
}

void PauseOnBack::Pause() {
    // Without this guard a second Pause would save a scale of 0, and Resume would then leave time
    // stopped.
    if (_paused) return;
    _paused = true;
    _scaleBefore = Time::timeScale();
    Time::SetTimeScale(0.f);
    if (menu) menu->Show();
}

void PauseOnBack::Resume() {
    if (!_paused) return;
    _paused = false;
    Time::SetTimeScale(_scaleBefore);
    if (menu) menu->Hide();
}

void PauseOnBack::OnDestroy() {
    // The next scene must not start frozen.
    if (_paused) Time::SetTimeScale(_scaleBefore);
}

// For size {20, 30} and margin 0.6, x is held to -9.4..9.4 and z to -29.4..-0.6. A margin over
// half the size collapses the range to the centre line, which keeps the lower bound from passing
// the upper, as std::clamp requires.
Vec3 KeepHerdInside::Inside(Vec3 p, Vec2 size, float margin) {
    const float hx = std::max(size.x * 0.5f - margin, 0.f);
    const float near = std::min(-size.y + margin, -size.y * 0.5f);
    const float far = std::max(-margin, -size.y * 0.5f);
    return {std::clamp(p.x, -hx, hx), p.y, std::clamp(p.z, near, far)};
}

void KeepHerdInside::Update() {
    if (!herd || !house) return;
    const Vec2 size = house->landSize();
    // With no land, Inside would send the whole herd to a single point.
    if (size.x <= 0.f || size.y <= 0.f) return;
    for (const Ref<Sheep>& s : herd->sheep()) {
        Sheep* sheep = s.get();
        if (!sheep || !sheep->gameObject().activeInHierarchy()) continue;
        // Only a sheep beyond the fence line itself: one walking near the fence is where the
        // ground lets it be, and moving it would spoil its path.
        const Vec3 p = sheep->transform().position();
        const Vec3 line = Inside(p, size, 0.f);
        // Exact comparison works here because clamp returns a value already in range unchanged.
        if (line.x == p.x && line.z == p.z) continue;
        const Vec3 in = Inside(p, size, margin);
        ++_returned;
        const Vec3 ground(in.x, 0.f, in.z);
        // Warp goes first so the agent moves with its sheep; the transform is set directly only
        // when there is no agent or Warp returns false.
        if (NavMeshAgent* agent = sheep->_agent.get(); !agent || !agent->Warp(ground)) sheep->transform().SetPosition(ground);
    }
}

void Celebration::Play() {
    ++_played;
    if (HapticManager* h = HapticManager::instance()) h->Seccess(false);
    for (const Ref<ParticleSystem>& p : confetti)
        if (p) p->Emit(confettiEach);
    Transform* t = building.get();
    if (!t) return;
    // Read once, before the first bounce, since a later read could catch the building mid-bounce
    // and make it grow with each purchase. A scale set elsewhere afterwards is overwritten by the
    // next Play.
    if (!_scaleKept) {
        _scale = t->localScale();
        _scaleKept = true;
    }
    if (_bounce.active()) _bounce.Kill();
    t->SetLocalScale(_scale);
    // Two yoyo loops: up to 1.12 times the size in 0.12 seconds, then back in another 0.12.
    _bounce = scene().GetSystem<TweenManager>().Scale(*t, _scale * 1.12f, 0.12f).SetLoops(2, LoopType::Yoyo).SetEase(Ease::OutQuad);
}

int Celebration::confettiAlive() const {
    int alive = 0;
    for (const Ref<ParticleSystem>& p : confetti)
        if (p) alive += p->particleCount();
    return alive;
}

void PanelKeeper::Add(Interactable* zone, DisplayBase* panel, UpgradeableObject* upgrade) {
    _entries.push_back({zone, panel, upgrade});
}

void PanelKeeper::Update() {
    bool menuUp = false;
    if (UIManager* ui = UIManager::instance())
        for (const Ref<DisplayBase>& menu : {ui->mainMenu, ui->endGameMenu})
            menuUp = menuUp || (menu && menu->gameObject().activeSelf());
    for (const Ref<DisplayBase>& cover : covers) menuUp = menuUp || (cover && cover->gameObject().activeSelf());
    for (Entry& e : _entries) {
        if (!e.panel) continue;
        const bool want = !menuUp && e.zone && e.zone->currentInteractor();
        // Acts only on a change, so Show and CanUpgrade run once per opening instead of every
        // frame.
        if (want == e.panel->gameObject().activeSelf()) continue;
        if (want) {
            e.panel->Show();
            if (e.upgrade) e.upgrade->CanUpgrade();
        } else {
            e.panel->Hide();
        }
    }
}

} // namespace meadow
