#pragma once
#include <string>

#include "engine/core/Math.h"
#include "engine/scene/Ref.h"
#include "src/game/LoadTargets.h"
#include "src/player/Interactable.h"

namespace meadow {

class CameraFollow;
class FenceGenerator;
class Text;
class Transform;
class UpgradeableObject;

// The farmhouse. Its level sets the size of the meadow (the fence and the grass in it), which grows by a share of the
// smallest size per level; an upgrade grows the land over a second and blocks further
// upgrades until it has. While the shepherd stands in its zone the camera takes a view of the
// land placed by the level, and a label previews what the next upgrade adds, in square yards.
class House : public Interactable, public LandBuilder {
public:
    // Set by the scene
    Vec2 _minLandSize;
    float _landUpgradeFactor = 0.f;  // between 0 and 0.5
    Ref<Text> _nextUpgradePreview;
    // The near pose also gives the house view its rotation.
    Ref<Transform> _minCameraPosition;
    Ref<Transform> _maxCameraPosition;
    Ref<CameraFollow> _cameraFollow;
    Ref<UpgradeableObject> _upgradeable;
    // Grown with the grass inside it.
    Ref<FenceGenerator> _fence;

    // At every load: lays out the land for the saved level at once. Running it again (a
    // restart) reuses the camera point and keeps one upgrade listener.
    void Init() override;
    // After the level went up: the land grows over a second.
    void OnUpgrade();
    void OverrideCamera();
    void ReleaseCamera();

    Vec2 landSize() const { return _landSize; }
    Transform* cameraPosition() const;
    Vec2 LandSizeAt(long long level) const;
    // From the near pose towards the far one, reached at level 49.
    Vec3 CameraPointAt(long long level) const;
    // "LAND SIZE : <now> (+<gain>) YARDS", the gain in green; both rounded once, the gain from
    // the unrounded areas.
    static std::string PreviewText(float currentYards, float nextYards);

protected:
    void ActorEnter(Interactor* interactor) override;
    void ActorExit(Interactor* interactor) override;

private:
    int Level() const;
    void PlaceCamera(int level);
    void UpdateLand();
    void UpdateLand(float duration);
    void UpdateUI();

    Vec2 _landSize;
    Ref<Transform> _cameraPosition;
    Ref<UpgradeableObject> _listening;
    int _listener = 0;
};

}  // namespace meadow
