#pragma once
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/physics/Physics.h"
#include "engine/scene/SceneSystem.h"

namespace meadow {

class BulletWorld;

// The scene's 3D physics (scene.GetSystem<PhysicsWorld>()). Each fixed step: colliders
// without a dynamic body and kinematic bodies take their poses from their transforms, the
// world advances by one step of the fixed time, dynamic bodies write their poses back, and
// every new contact pair raises OnCollisionEnter on the components of both objects.
// Layers come from the objects and the scene's layer collision matrix; a change of either
// takes effect on the next step. A body that falls asleep costs next to nothing per step
// until something moving comes within a step of it (or code pushes or moves it).
class PhysicsWorld : public SceneSystem {
public:
    explicit PhysicsWorld(Scene& scene);
    ~PhysicsWorld() override;

    void FixedStep(float dt) override;

    Vec3 gravity() const;
    void SetGravity(Vec3 g);

    std::vector<Collider*> OverlapBox(Vec3 center, Vec3 halfExtents, Quat rotation, LayerSet mask,
                                      QueryTriggers triggers = QueryTriggers::Collide);
    std::vector<Collider*> OverlapSphere(Vec3 center, float radius, LayerSet mask,
                                         QueryTriggers triggers = QueryTriggers::Collide);
    // The same, filling `out` (cleared first) so a caller can reuse its storage.
    void OverlapBox(Vec3 center, Vec3 halfExtents, Quat rotation, LayerSet mask, QueryTriggers triggers,
                    std::vector<Collider*>& out);
    void OverlapSphere(Vec3 center, float radius, LayerSet mask, QueryTriggers triggers, std::vector<Collider*>& out);
    bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, LayerSet mask, RaycastHit& hit,
                 QueryTriggers triggers = QueryTriggers::Collide);
    std::vector<RaycastHit> RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, LayerSet mask,
                                       QueryTriggers triggers = QueryTriggers::Collide);

    // Figures for tests and benches.
    int bodyCount() const;
    int awakeBodyCount() const;
    int colliderCount() const;

    // Engine side.
    BulletWorld& bullet() { return *_bullet; }

private:
    std::unique_ptr<BulletWorld> _bullet;
};

} // namespace meadow
