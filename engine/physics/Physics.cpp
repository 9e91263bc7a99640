/*
 * Forwards static 3D queries and gravity calls to the PhysicsWorld of whichever scene is active at
 * the moment of the call. Nothing is cached here: each query looks the world up again, and a
 * missing scene and a missing world both end in an empty answer. The gravity setter goes through
 * GetSystem instead, because it needs a world to hold the value.
 */
#include "engine/physics/Physics.h"

#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Scene.h"

namespace meadow {

namespace {
// Queries never create a world: a scene without colliders has nothing to find.
PhysicsWorld* ActiveWorld() {
    Scene* s = Scene::active();
    return s ? s->FindSystem<PhysicsWorld>() : nullptr;
}
} // namespace

std::vector<Collider*> Physics::OverlapBox(Vec3 center, Vec3 halfExtents, Quat rotation, LayerSet mask,
                                           QueryTriggers triggers) {
    PhysicsWorld* w = ActiveWorld();
    return w ? w->OverlapBox(center, halfExtents, rotation, mask, triggers) : std::vector<Collider*>{};
}

std::vector<Collider*> Physics::OverlapSphere(Vec3 center, float radius, LayerSet mask, QueryTriggers triggers) {
    PhysicsWorld* w = ActiveWorld();
    return w ? w->OverlapSphere(center, radius, mask, triggers) : std::vector<Collider*>{};
}

// Clearing before the lookup matters when there is no world: the caller would otherwise read the
// previous query's colliders as this one's answer.
void Physics::OverlapBox(Vec3 center, Vec3 halfExtents, Quat rotation, LayerSet mask, QueryTriggers triggers,
                         std::vector<Collider*>& results) {
    results.clear();
    if (PhysicsWorld* w = ActiveWorld()) w->OverlapBox(center, halfExtents, rotation, mask, triggers, results);
}

void Physics::OverlapSphere(Vec3 center, float radius, LayerSet mask, QueryTriggers triggers,
                            std::vector<Collider*>& results) {
    results.clear();
    if (PhysicsWorld* w = ActiveWorld()) w->OverlapSphere(center, radius, mask, triggers, results);
}

// Without a world this returns false and leaves `hit` as the caller passed it, so read `hit` only
// after a true result.
bool Physics::Raycast(Vec3 origin, Vec3 direction, float maxDistance, LayerSet mask, RaycastHit& hit,
                      QueryTriggers triggers) {
    PhysicsWorld* w = ActiveWorld();
    return w && w->Raycast(origin, direction, maxDistance, mask, hit, triggers);
}

bool Physics::Raycast(Vec3 origin, Vec3 direction, float maxDistance, LayerSet mask, QueryTriggers triggers) {
    RaycastHit hit;
    return Raycast(origin, direction, maxDistance, mask, hit, triggers);
}

std::vector<RaycastHit> Physics::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, LayerSet mask,
                                            QueryTriggers triggers) {
    PhysicsWorld* w = ActiveWorld();
    return w ? w->RaycastAll(origin, direction, maxDistance, mask, triggers) : std::vector<RaycastHit>{};
}

Vec3 Physics::gravity() {
    PhysicsWorld* w = ActiveWorld();
    return w ? w->gravity() : Vec3(0.f, -9.81f, 0.f);
}

// With no active scene the value is dropped, not kept for a later scene.
void Physics::SetGravity(Vec3 g) {
    if (Scene* s = Scene::active()) s->GetSystem<PhysicsWorld>().SetGravity(g);
}

} // namespace meadow
