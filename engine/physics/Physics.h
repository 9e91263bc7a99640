#pragma once
#include <limits>
#include <vector>

#include "engine/core/Math.h"

namespace meadow {

class Collider;
class Rigidbody;

// Whether a query reports trigger colliders.
enum class QueryTriggers { Collide, Ignore };

struct RaycastHit {
    Vec3 point;
    Vec3 normal;
    float distance = 0.f;
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;  // the collider's body, or null
};

// Queries on the active scene's physics world, with the poses colliders have right now
// (transforms moved since the last step count). Only colliders on the layers of `mask` are
// reported; triggers are included unless asked otherwise. Overlap results come in the order
// the colliders were created; a scene without physics reports nothing.
class Physics {
public:
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    // A box turned by `rotation`, with half sizes `halfExtents`.
    static std::vector<Collider*> OverlapBox(Vec3 center, Vec3 halfExtents, Quat rotation = Quat::identity(),
                                             LayerSet mask = LayerSet::All(),
                                             QueryTriggers triggers = QueryTriggers::Collide);
    static std::vector<Collider*> OverlapSphere(Vec3 center, float radius, LayerSet mask = LayerSet::All(),
                                                QueryTriggers triggers = QueryTriggers::Collide);
    // The same into a list the caller keeps (emptied first), so a query made every frame
    // allocates nothing once the list has held its largest answer.
    static void OverlapBox(Vec3 center, Vec3 halfExtents, Quat rotation, LayerSet mask, QueryTriggers triggers,
                           std::vector<Collider*>& results);
    static void OverlapSphere(Vec3 center, float radius, LayerSet mask, QueryTriggers triggers,
                              std::vector<Collider*>& results);

    // The nearest collider hit along the ray within maxDistance. A ray that starts inside a
    // collider does not hit that collider; a zero direction hits nothing.
    static bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, LayerSet mask, RaycastHit& hit,
                        QueryTriggers triggers = QueryTriggers::Collide);
    static bool Raycast(Vec3 origin, Vec3 direction, float maxDistance = kInfinity, LayerSet mask = LayerSet::All(),
                        QueryTriggers triggers = QueryTriggers::Collide);
    // Every collider hit, nearest first (equal distances in creation order).
    static std::vector<RaycastHit> RaycastAll(Vec3 origin, Vec3 direction, float maxDistance = kInfinity,
                                              LayerSet mask = LayerSet::All(),
                                              QueryTriggers triggers = QueryTriggers::Collide);

    // The active scene's gravity; (0, -9.81, 0) unless changed.
    static Vec3 gravity();
    static void SetGravity(Vec3 g);
};

} // namespace meadow
