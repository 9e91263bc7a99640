#include "scenes/meadow/MeadowSound.h"

#include <algorithm>
#include <cmath>

#include "engine/app/Services.h"
#include "engine/audio/Audio.h"
#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "scenes/meadow/MeadowUi.h"
#include "src/core/DisplayBase.h"
#include "src/game/GameManager.h"
#include "src/game/GameStats.h"
#include "src/game/UpgradeableObject.h"
#include "src/herd/Sheep.h"
#include "src/herd/SheepManager.h"
#include "src/misc/SoundSwitch.h"

namespace meadow {

namespace {
// The same clip started again within this many frames of output is one sound (three game frames).
constexpr int kMergeFrames = Mixer::kSampleRate / 20;
constexpr float kMusicFade = 1.2f;
// A screen must stay this long before the music turns to it: a load hides and shows the
// menus within a few frames, and the music should not follow each flicker.
constexpr float kMoodSettle = 0.5f;
// Steps of a major scale, for the wool notes that rise one by one.
constexpr int kScale[] = {0, 2, 4, 5, 7, 9, 11, 12, 14, 16};

// The one music loop of the process: it carries on through a scene reload, so a reloaded
// meadow in the same mood does not start it again.
struct Music {
    std::uint64_t audio = 0;  // the service's serial
    Mixer::VoiceId voice = 0;
    MeadowSound::Mood mood = MeadowSound::Mood::Title;
};
Music& CurrentMusic() {
    static Music m;
    return m;
}

MeadowClip LoopOf(MeadowSound::Mood mood) {
    switch (mood) {
        case MeadowSound::Mood::Title:
            return MeadowClip::TitleMusic;
        case MeadowSound::Mood::Play:
            return MeadowClip::PlayMusic;
        case MeadowSound::Mood::End:
            return MeadowClip::EndMusic;
    }
    return MeadowClip::PlayMusic;
}

bool Shown(const Ref<DisplayBase>& panel) { return panel && panel->gameObject().activeInHierarchy(); }
}  // namespace

void MeadowSound::Awake() {
    _clips = MeadowSoundBank(Services::audio());
    _random.seed(static_cast<std::uint32_t>(Random::seed() ^ 0x5eed50u));
    _nextBleat = Time::time() + Uniform(1.f, bleatEveryMax);
}

void MeadowSound::Start() {
    // Built before the game controller, whose creation already runs the load.
    if (!game) game = scene().FindFirstObjectOfType<GameManager>();
    if (!herd) herd = scene().FindFirstObjectOfType<SheepManager>();
    Ref<MeadowSound> self = this;
    for (Button* b : scene().FindObjectsOfType<Button>(true)) {
        _buttons.emplace_back(b);
        b->onClick.AddListener([self] {
            if (self) self->Play(MeadowClip::Tap, SoundCategory::Ui, 0.7f);
        });
    }
    for (UpgradeableObject* u : scene().FindObjectsOfType<UpgradeableObject>(true))
        u->onUpgrade.AddListener([self] {
            if (self) self->Play(MeadowClip::Upgrade, SoundCategory::Effects, 0.8f);
        });
    if (GameManager* g = game.get()) {
        g->onGameLoad.AddListener([self] {
            if (self) self->Play(MeadowClip::TitleJingle, SoundCategory::Effects, 0.8f);
        });
        g->onGameEnd.AddListener([self] {
            if (self) self->Play(MeadowClip::EndJingle, SoundCategory::Effects, 0.8f);
        });
    }
    _sheepBought = GameStats::current().sheepBought;
    FollowMood();
}

void MeadowSound::OnEnable() {
    Ref<MeadowSound> self = this;
    SoundCues::SetListener([self](SoundCue cue, Vec3 where) {
        if (self) self->OnCue(cue, where);
    });
    _listening = true;
}

void MeadowSound::OnDisable() {
    if (_listening) SoundCues::SetListener({});
    _listening = false;
}

float MeadowSound::Uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(_random); }

MeadowSound::Mood MeadowSound::mood() const {
    if (Shown(endGameMenu)) return Mood::End;
    if (Shown(mainMenu)) return Mood::Title;
    return Mood::Play;
}

void MeadowSound::Play(MeadowClip clip, SoundCategory category, float volume, float pitch, float pan) {
    PlayParams p;
    p.category = category;
    p.volume = volume;
    p.pitch = pitch;
    p.pan = pan;
    p.mergeFrames = kMergeFrames;
    Services::audio().Play(_clips[static_cast<std::size_t>(clip)], p);
}

// Panned by where it is across the screen and quieter the further off screen it is.
MeadowSound::Placed MeadowSound::Place(Vec3 where) {
    Placed p;
    Camera* camera = Camera::main();
    if (!camera) return p;
    const Vec3 v = camera->WorldToViewportPoint(where);
    if (v.z <= 0.f) return {0.f, 0.25f, false};
    p.pan = std::clamp((v.x - 0.5f) * 1.6f, -0.8f, 0.8f);
    const float off = std::max({0.f, -v.x, v.x - 1.f, -v.y, v.y - 1.f});
    p.inView = off <= 0.f;
    p.gain = 1.f / (1.f + 4.f * off);
    return p;
}

void MeadowSound::PlayAt(MeadowClip clip, Vec3 where, float volume, float pitch) {
    const Placed p = Place(where);
    Play(clip, SoundCategory::Effects, volume * p.gain, pitch, p.pan);
}

void MeadowSound::OnCue(SoundCue cue, Vec3 where) {
    const float now = Time::time();
    switch (cue) {
        case SoundCue::Munch:
            // Quiet, now and then, and only from a sheep the player can see.
            if (!herdVoices || now - _lastMunch < munchEvery || !Place(where).inView) return;
            _lastMunch = now;
            PlayAt(MeadowClip::Munch, where, 0.22f, Uniform(0.9f, 1.1f));
            return;
        case SoundCue::SheepFull:
            PlayAt(MeadowClip::FullDing, where, 0.5f);
            return;
        case SoundCue::Suck:
            PlayAt(MeadowClip::Whoosh, where, 0.6f);
            return;
        case SoundCue::TankDrop:
            PlayAt(MeadowClip::TankDrop, where, 0.7f);
            return;
        case SoundCue::Shears:
            PlayAt(MeadowClip::Shears, where, 0.6f);
            return;
        case SoundCue::Landing:
            PlayAt(MeadowClip::Landing, where, 0.6f);
            return;
        case SoundCue::Splash:
            PlayAt(MeadowClip::Splash, where, 0.7f);
            return;
        case SoundCue::FlyingWool: {
            _woolStep = now - _lastWoolNote < 0.5f ? std::min(_woolStep + 1, 9) : 0;
            _lastWoolNote = now;
            const float pitch = std::pow(2.f, static_cast<float>(kScale[_woolStep]) / 12.f);
            PlayAt(MeadowClip::WoolNote, where, 0.6f, pitch);
            return;
        }
        case SoundCue::FlyingCoin:
            PlayAt(MeadowClip::CoinClink, where, 0.55f, Uniform(0.96f, 1.06f));
            return;
        case SoundCue::FlyingSheep:
            PlayAt(MeadowClip::WoolNote, where, 0.5f, 1.5f);
            return;
        case SoundCue::LandGrowing:
            PlayAt(MeadowClip::LandGrowing, where, 0.7f);
            return;
    }
}

void MeadowSound::Update() {
    FollowMood();
    MaybeBleat();
    DeniedTaps();
    const std::int64_t bought = GameStats::current().sheepBought;
    if (bought > _sheepBought) Play(MeadowClip::SheepBought, SoundCategory::Effects, 0.8f);
    _sheepBought = bought;
}

// One loop at a time, crossfaded when the screen changes; none while the music is off.
void MeadowSound::FollowMood() {
    Audio& audio = Services::audio();
    Music& m = CurrentMusic();
    if (m.audio != audio.serial()) m = Music{audio.serial(), 0, mood()};
    const Mood now = mood();
    const float t = Time::unscaledTime();
    if (!_seen || now != _candidate) {
        _seen = true;
        _candidate = now;
        _candidateSince = t;
    }
    const bool on = audio.categoryVolume(SoundCategory::Music) > 0.f && !audio.muted();
    if (!on) {
        if (m.voice) audio.Stop(m.voice, 0.2f);
        m.voice = 0;
        return;
    }
    if (t - _candidateSince < kMoodSettle) return;
    if (m.voice && m.mood == now) return;
    if (m.voice) audio.Stop(m.voice, kMusicFade);
    PlayParams p;
    p.category = SoundCategory::Music;
    p.volume = 0.55f;
    p.loop = true;
    p.fadeInSeconds = kMusicFade;
    m.voice = audio.Play(_clips[static_cast<std::size_t>(LoopOf(now))], p);
    m.mood = now;
}

// Now and then one sheep on screen bleats; never two at once.
void MeadowSound::MaybeBleat() {
    const float now = Time::time();
    if (now < _nextBleat) return;
    _nextBleat = now + Uniform(bleatEveryMin, bleatEveryMax);
    if (!herdVoices) return;
    SheepManager* h = herd.get();
    if (!h) return;
    // Kept between bleats, so a warm meadow allocates nothing for them.
    _inView.clear();
    for (const Ref<Sheep>& s : h->sheep())
        if (s && s->gameObject().activeInHierarchy() && Place(s->transform().position()).inView)
            _inView.push_back(s->transform().position());
    if (_inView.empty()) return;
    const auto pick = std::uniform_int_distribution<std::size_t>(0, _inView.size() - 1)(_random);
    PlayAt(MeadowClip::Bleat, _inView[pick], 0.45f, Uniform(0.85f, 1.25f));
}

// A tap on a button that cannot be pressed now (a price the coins do not reach) is answered
// with a low double note instead of silence.
void MeadowSound::DeniedTaps() {
    if (!Input::GetPointerDown()) return;
    const Vec2 at = Input::pointerPosition();
    for (const Ref<Button>& b : _buttons) {
        Button* button = b.get();
        if (!button || !button->gameObject().activeInHierarchy() || button->IsInteractable()) continue;
        if (!RectTransform::Of(button->gameObject()).screenRect().Contains(at)) continue;
        Play(MeadowClip::Denied, SoundCategory::Ui, 0.7f);
        return;
    }
}

void BuildMeadowSound(Scene& scene, const MeadowMenus& menus) {
    GameObject* go = scene.CreateObject("Sound");
    struct Wiring {
        Button* button;
        GameObject* on;
        GameObject* off;
        const char* key;
        std::vector<SoundCategory> categories;
    };
    const Wiring switches[] = {
        {menus.sound, menus.soundOn, menus.soundOff, "sound_on", {SoundCategory::Effects, SoundCategory::Ui}},
        {menus.music, menus.musicOn, menus.musicOff, "music_on", {SoundCategory::Music}},
    };
    for (const Wiring& w : switches) {
        auto* s = go->AddComponent<SoundSwitch>([&](SoundSwitch& k) {
            k._saveName = w.key;
            k._categories = w.categories;
            k._onIcon = w.on;
            k._offIcon = w.off;
        });
        if (w.button)
            w.button->onClick.AddListener([s = Ref<SoundSwitch>(s)] {
                if (s) s->ToggleOnOff();
            });
    }
    go->AddComponent<MeadowSound>([&](MeadowSound& m) {
        m.mainMenu = menus.mainMenu;
        m.endGameMenu = menus.endGameMenu;
        m.herd = scene.FindFirstObjectOfType<SheepManager>();
    });
}

}  // namespace meadow
