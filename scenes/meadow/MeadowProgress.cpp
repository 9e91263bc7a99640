/*
 * Draws a ring round the coin counter's picture that fills as the coins approach the cheapest
 * price on offer, and pulses once they cover it. The builder attaches the ring to the counter and
 * hands it the herd and the upgrades; after that, each update measures coins against price, eases
 * the shown fill towards the result and starts or stops the pulse.
 */
#include "scenes/meadow/MeadowProgress.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"
#include "scenes/meadow/MeadowLooks.h"
#include "scenes/meadow/MeadowUi.h"
#include "src/game/NumberDisplay.h"
#include "src/game/UpgradeableObject.h"
#include "src/herd/SheepManager.h"

namespace meadow {

namespace {
const Rgba kFilling = Rgba(0.22f, 0.52f, 0.95f);  // blue, against the gold coin
const Rgba kReady = Rgba(0.3f, 0.78f, 0.42f);
} // namespace

// Leaves `price` untouched when it returns false, so callers must set it beforehand. Sheep count
// only while the herd is below its maximum.
bool PurchaseRing::CheapestPrice(int& price) const {
    bool any = false;
    auto offer = [&](int p) {
        if (!any || p < price) price = p;
        any = true;
    };
    if (SheepManager* h = herd.get(); h && h->SheepCount() < h->_maxSheep) offer(h->SheepCostCount());
    for (const Ref<UpgradeableObject>& ref : upgrades) {
        UpgradeableObject* u = ref.get();
        // A level at its top has nothing more to sell; one not loaded has no price yet.
        if (!u || !u->isLoaded() || u->level() >= u->_maxLevel) continue;
        offer(u->currentUpgradeCost());
    }
    return any;
}

// Negative coins count as zero and a surplus is capped, so 30 coins towards a price of 120 give
// 0.25 and 200 give 1. A price of zero or less returns full before the division.
float PurchaseRing::Fraction(int coins, int price) {
    if (price <= 0) return 1.f;
    return std::clamp(static_cast<float>(static_cast<double>(std::max(coins, 0)) / static_cast<double>(price)), 0.f, 1.f);
}

void PurchaseRing::Measure() {
    int price = 0;
    const bool onOffer = CheapestPrice(price);
    // With no counter the purse reads as zero; with nothing on offer the ring is empty and never
    // counts as affordable.
    const int have = coins ? coins.get()->value() : 0;
    _affordable = onOffer && have >= price;
    _target = onOffer ? Fraction(have, price) : 0.f;
}

void PurchaseRing::Start() {
    Measure();
    // Starts at the measured fill, so the ring doesn't sweep up from empty on the first frame.
    _shown = _target;
}

void PurchaseRing::Update() {
    Measure();
    // Eased, so a sale sweeps the ring round rather than jumping it; a purchase empties it at once.
    const float k = std::clamp(catchUp * Time::unscaledDeltaTime(), 0.f, 1.f);
    // From 0.2 towards 0.6 with k at 0.25 this shows 0.3. The clamp on k keeps a long frame from
    // overshooting.
    _shown = _target < _shown ? _target : _shown + (_target - _shown) * k;
    // Easing only closes part of the gap each frame, so the last sliver is snapped shut.
    if (std::fabs(_target - _shown) < 0.002f) _shown = _target;
    if (Image* img = fill.get()) {
        img->fillAmount = _shown;
        img->color = _affordable ? kReady : kFilling;
    }
    Transform* t = beat.get();
    if (!t) return;
    // The loop is endless, so it is started only when none is active.
    if (_affordable && !_beat.active()) {
        t->SetLocalScale(Vec3::one());
        _beat = scene().GetSystem<TweenManager>().Scale(*t, 1.18f, 0.32f).SetLoops(-1, LoopType::Yoyo).SetEase(Ease::InOutQuad);
        _beat.SetTarget(&gameObject());
    } else if (!_affordable && _beat.active()) {
        _beat.Kill();
        // Killing the tween can leave the scale partway through a beat.
        t->SetLocalScale(Vec3::one());
    }
}

PurchaseRing* BuildPurchaseRing(MeadowMenus& menus) {
    NumberDisplay* counter = menus.coins;
    if (!counter) return nullptr;
    Transform* icon = nullptr;
    for (Transform* child : counter->transform().children())
        if (child->gameObject().name == "Icon") icon = child;
    if (!icon) return nullptr;
    // The coin picture shrinks a little so the ring round it stays inside the counter, its
    // hole just wider than the picture so the two never cover each other.
    RectTransform& picture = RectTransform::Of(icon->gameObject());
    const Vec2 at = picture.anchoredPosition() + Vec2(2.f, 0.f);
    picture.SetAnchoredPosition(at);
    picture.SetSizeDelta({46.f, 46.f});
    constexpr float kRing = 58.f;
    RectTransform* holder = UiFactory::CreateElement(counter->transform(), "Purchase Ring", at, {kRing, kRing});
    // The hole comes to 58 * (128 - 2 * 13) / 128, about 46.2, against a picture of 46.
    const auto sprite = Image::CircleSprite(128, 13.f);
    Image* track = UiFactory::CreateImage(holder->transform(), "Track", Vec2::zero(), {kRing, kRing},
                                          Rgba(0.27f, 0.2f, 0.16f, 0.16f));
    track->sprite = sprite;
    track->raycastTarget = false;
    Image* fill = UiFactory::CreateImage(holder->transform(), "Fill", Vec2::zero(), {kRing, kRing}, kFilling);
    fill->sprite = sprite;
    fill->raycastTarget = false;
    fill->fillMethod = Image::FillMethod::Radial360;
    fill->fillAmount = 0.f;
    Scene& scene = counter->scene();
    return holder->gameObject().AddComponent<PurchaseRing>([&](PurchaseRing& r) {
        r.coins = counter;
        r.fill = fill;
        r.beat = &holder->transform();
        // Looked up once, so the herd and upgrades must exist before this runs.
        r.herd = scene.FindFirstObjectOfType<SheepManager>();
        for (UpgradeableObject* u : scene.FindObjectsOfType<UpgradeableObject>(true)) r.upgrades.emplace_back(u);
    });
}

} // namespace meadow
