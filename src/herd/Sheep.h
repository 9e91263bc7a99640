#pragma once
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Ref.h"
#include "src/grass/GridInteractor.h"
#include "src/herd/SheepData.h"

namespace meadow {

class Animator;
class Cell;
class GameObject;
class NavMeshAgent;
class Transform;

// A sheep follows its interest target, eats the grass of the cell it stands on and grows wool
// as its stomach fills. The fill level picks the wool layer, the shadow size, the agent's
// radius and its speed (hungry sheep walk fast). A full stomach makes the sheep full after a
// short delay, and a full sheep may be taken by a shearing machine, which hides it until its
// dummy lands.
class Sheep : public GridInteractor {
public:
    // Set by the scene
    std::shared_ptr<const SheepData> sheepData;
    Ref<Animator> _animator;
    std::vector<Ref<GameObject>> _woolLayers;  // empty stomach first, full stomach last
    Ref<Transform> _shadowSprite;
    Ref<GameObject> _scissors;
    Ref<NavMeshAgent> _agent;

    Sheep();

    void Init(Transform* interestTarget, float stoppingDistance);
    void SetInterestTarget(Transform* target);
    void AddFood(float amount);
    void DelayIsFull();
    void UpdateWool();
    void UpdateShadow(float percent);
    void UpdateRadius(float percent);
    void Hide();
    void Show(Vec3 position, Quat rotation, bool full);

    // May be shorn.
    bool isFull() const { return _isFull; }
    // The stomach is full and the delay to being full is running.
    bool isFullInvoked() const { return _isFullInvoked; }
    float foodAmount() const { return _foodAmount; }
    Transform* interestTarget() const { return _interestTarget.get(); }
    // Game time of the latest destination refresh, on or off the mesh.
    float lastDestinationUpdateTime() const { return _lastDestinationUpdateTime; }

    void FixedUpdate() override;

protected:
    void OnGridCellEnter(Cell& cell) override;

private:
    const SheepData& data() const;

    Ref<Transform> _interestTarget;
    float _foodAmount = 0.f;
    bool _isFull = false;
    bool _isFullInvoked = false;
    float _lastDestinationUpdateTime = 0.f;
};

}  // namespace meadow
