/*
 * Translates engine vectors, quaternions and query arguments into Bullet types and hands the work
 * to the BulletWorld it owns. Overlap queries build a shape on the stack, place it with a pose and
 * pass both on; steps, rays, gravity and counts are plain forwarding.
 */
#include "engine/physics/PhysicsWorld.h"

#include <cmath>

#include "engine/physics/BulletWorld.h"

namespace meadow {

PhysicsWorld::PhysicsWorld(Scene& scene) : SceneSystem(scene), _bullet(std::make_unique<BulletWorld>(scene)) {}
// The destructor must be defined where BulletWorld is a complete type, since the unique_ptr
// deletes it; the header only declares that class.
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::FixedStep(float dt) { _bullet->Step(dt); }

Vec3 PhysicsWorld::gravity() const { return _bullet->gravity(); }
void PhysicsWorld::SetGravity(Vec3 g) { _bullet->SetGravity(g); }

void PhysicsWorld::OverlapBox(Vec3 center, Vec3 halfExtents, Quat rotation, LayerSet mask, QueryTriggers triggers,
                              std::vector<Collider*>& out) {
    // Mirrored sizes count as their positive twins: (-1, 2, 3) queries the same box as (1, 2, 3).
    Vec3 h(std::fabs(halfExtents.x), std::fabs(halfExtents.y), std::fabs(halfExtents.z));
    btBoxShape box(btVector3(h.x, h.y, h.z));
    // Queries want the sharp box, not one with rounded edges.
    box.setMargin(0.f);
    // Normalizing lets callers pass a quaternion that has drifted from unit length; (0, 0, 0, 2)
    // becomes (0, 0, 0, 1).
    btTransform pose(btQuaternion(rotation.x, rotation.y, rotation.z, rotation.w).normalized(),
                     btVector3(center.x, center.y, center.z));
    _bullet->Overlap(box, pose, mask, triggers, out);
}

void PhysicsWorld::OverlapSphere(Vec3 center, float radius, LayerSet mask, QueryTriggers triggers,
                                 std::vector<Collider*>& out) {
    btSphereShape sphere(std::fabs(radius));
    btTransform pose(btQuaternion::getIdentity(), btVector3(center.x, center.y, center.z));
    _bullet->Overlap(sphere, pose, mask, triggers, out);
}

// Each call builds a new vector, so a query made often is cheaper through the overload above,
// which reuses the caller's storage.
std::vector<Collider*> PhysicsWorld::OverlapBox(Vec3 center, Vec3 halfExtents, Quat rotation, LayerSet mask,
                                                QueryTriggers triggers) {
    std::vector<Collider*> out;
    OverlapBox(center, halfExtents, rotation, mask, triggers, out);
    return out;
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(Vec3 center, float radius, LayerSet mask, QueryTriggers triggers) {
    std::vector<Collider*> out;
    OverlapSphere(center, radius, mask, triggers, out);
    return out;
}

bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance, LayerSet mask, RaycastHit& hit,
                           QueryTriggers triggers) {
    // The argument order changes here: BulletWorld takes the triggers setting before `hit`.
    return _bullet->Raycast(origin, direction, maxDistance, mask, triggers, hit);
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, LayerSet mask,
                                                 QueryTriggers triggers) {
    return _bullet->RaycastAll(origin, direction, maxDistance, mask, triggers);
}

int PhysicsWorld::bodyCount() const { return _bullet->bodyCount(); }
int PhysicsWorld::awakeBodyCount() const { return _bullet->awakeBodyCount(); }
int PhysicsWorld::colliderCount() const { return _bullet->colliderCount(); }

} // namespace meadow
