/*
 * Turns the house's upgrade level into a land size and a camera point, then hands the size to the
 * fence and grass. Init applies the saved level at once, while the upgrade event runs the timed
 * version. Both go through PlaceCamera, which sets _landSize, so the preview label must be updated
 * after them. Entering and leaving the zone only switch what the follow camera looks at.
 */
#include "src/land/House.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Text.h"
#include "src/camera/CameraFollow.h"
#include "src/core/Extensions.h"
#include "src/core/NumberFormat.h"
#include "src/game/GameManager.h"
#include "src/game/UpgradeableObject.h"
#include "src/grass/GrassField.h"
#include "src/land/LandGrowth.h"
#include "src/misc/HapticManager.h"
#include "src/core/SoundCue.h"

namespace meadow {
namespace {
// The level at which the camera reaches its far pose, plus one.
constexpr int kCameraLevels = 50;
}  // namespace

int House::Level() const { return _upgradeable ? _upgradeable->level() : 0; }

// Growth is linear in the level, not compounded, and keeps the proportions. A smallest size of 10
// by 20 with a factor of 0.1 gives 15 by 30 at level 5.
Vec2 House::LandSizeAt(long long level) const {
    const float l = static_cast<float>(level);
    return {_minLandSize.x + _landUpgradeFactor * _minLandSize.x * l,
            _minLandSize.y + _landUpgradeFactor * _minLandSize.y * l};
}

Vec3 House::CameraPointAt(long long level) const {
    if (!_minCameraPosition || !_maxCameraPosition) return {};
    const Vec3 from = _minCameraPosition->position(), to = _maxCameraPosition->position();
    // Level 0 is already one fiftieth of the way, and levels above 49 stay on the far pose.
    const long long steps = std::clamp(level + 1, 0LL, static_cast<long long>(kCameraLevels));
    return from + (to - from) * (static_cast<float>(steps) / static_cast<float>(kCameraLevels));
}

Transform* House::cameraPosition() const { return _cameraPosition.get(); }

void House::Init() {
    if (!_cameraPosition) _cameraPosition = &scene().CreateObject("Camera_Position")->transform();
    if (GrassField* grass = GrassField::instance()) grass->Init();
    // The listener is replaced only when the upgradeable has changed, so a repeated Init doesn't
    // make one upgrade grow the land twice.
    if (_listening.get() != _upgradeable.get()) {
        if (_listening) _listening->onUpgrade.RemoveListener(_listener);
        _listening = _upgradeable;
        _listener = 0;
        if (_upgradeable) {
            Ref<House> self(this);
            _listener = _upgradeable->onUpgrade.AddListener([self] {
                if (self) self->OnUpgrade();
            });
        }
    }
    UpdateLand();
    UpdateUI();
}

void House::OnUpgrade() {
    UpdateLand(1.f);
    UpdateUI();
}

void House::PlaceCamera(int level) {
    _landSize = LandSizeAt(level);
    if (!_cameraPosition) _cameraPosition = &scene().CreateObject("Camera_Position")->transform();
    // The follow camera adds its offset to the target, so it comes to rest on the point.
    const Vec3 offset = _cameraFollow ? _cameraFollow->offset : Vec3{};
    _cameraPosition->SetPosition(CameraPointAt(level) - offset);
}

void House::UpdateLand() {
    PlaceCamera(Level());
    SizeLand(_fence.get(), GrassField::instance(), _landSize);
}

void House::UpdateLand(float duration) {
    // Blocked before GrowLand starts, because without a fence it runs done before returning;
    // setting the flag afterwards would leave upgrades blocked.
    if (_upgradeable) _upgradeable->forceNoUpgrade = true;
    PlaceCamera(Level());
    auto done = [upgradeable = _upgradeable] {
        if (upgradeable) upgradeable->forceNoUpgrade = false;
        if (HapticManager* haptics = HapticManager::instance()) haptics->Seccess(false);
    };
    GrassField* grass = GrassField::instance();
    if (grass) SoundCues::Raise(SoundCue::LandGrowing, transform().position());
    // With nothing to grow the growth is over at once, so upgrades never stay blocked.
    GrowLand(_fence.get(), grass, _landSize, duration, std::move(done));
}

// Areas of 10.4 and 20.6 give 10 and a gain of 10, since the difference of 10.2 is what gets
// rounded.
std::string House::PreviewText(float currentYards, float nextYards) {
    return "LAND SIZE : " + NumberFormat::Format(std::llround(currentYards), "0") + "<color=#00ff00ff> (+" +
           NumberFormat::Format(std::llround(nextYards - currentYards), "0") + ") </color> YARDS";
}

void House::UpdateUI() {
    if (!_nextUpgradePreview) return;
    const float cur = Extensions::ToYards(_landSize);
    const float next = Extensions::ToYards(LandSizeAt(static_cast<long long>(Level()) + 1));
    _nextUpgradePreview->SetText(PreviewText(cur, next));
}

void House::OverrideCamera() {
    if (!_cameraFollow) return;
    // The position comes from the point placed by the level, the rotation from the near pose at
    // every level.
    _cameraFollow->target = _cameraPosition;
    _cameraFollow->targetRotation = _minCameraPosition;
}

void House::ReleaseCamera() {
    if (!_cameraFollow) return;
    GameManager* game = GameManager::instance();
    Component* shepherd = game ? game->shepherd.component() : nullptr;
    // Without a game manager or shepherd the camera is left with no target.
    _cameraFollow->target = shepherd ? &shepherd->transform() : nullptr;
    _cameraFollow->targetRotation = nullptr;
}

void House::ActorEnter(Interactor* interactor) {
    Interactable::ActorEnter(interactor);
    OverrideCamera();
    UpdateUI();
}

void House::ActorExit(Interactor* interactor) {
    Interactable::ActorExit(interactor);
    ReleaseCamera();
}

}  // namespace meadow
