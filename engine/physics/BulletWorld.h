#pragma once
// Private to engine/physics: the Bullet side of PhysicsWorld. Includes Bullet.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Ref.h"

namespace meadow {

class Scene;
class Rigidbody;
class Transform;
class GameObject;
class ContactDispatcher;

namespace detail {

struct BodyEntry;

struct ColliderEntry {
    Collider* collider = nullptr;
    Collider::Shape built;           // what `shape` was made from
    Vec3 builtScale{1.f, 1.f, 1.f};  // lossy scale `built` was made for
    std::unique_ptr<btCollisionShape> shape;
    bool shapeDirty = true;
    bool trigger = false;       // as placed in the world
    bool unresolved = true;     // owner (body or own object) to be found
    BodyEntry* body = nullptr;  // a solid collider of this body
    int childIndex = 0;         // its index among the body's solids
    Vec3 relPos;                // pose in the body frame (world units) when on a body
    Quat relRot;
    std::unique_ptr<btCollisionObject> object;  // own object: static collider or trigger
    int group = 0, mask = 0;                    // filter `object` was added with
    Vec3 pos;                                   // transform pose `object` was placed at
    Quat rot;
    glm::mat4 matrix{0.f};           // transform matrix at the last check
    std::size_t slot = 0;            // index in BulletWorld::_colliders
    std::size_t standaloneSlot = 0;  // index in BulletWorld::_standalone, with `object`
};

struct BodyEntry {
    Rigidbody* rb = nullptr;
    const Transform* transform = nullptr;  // the body's, kept at hand for the per-step checks
    const GameObject* object = nullptr;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<ColliderEntry*> solids;  // in child order
    Vec3 com;                            // centre of mass in the body frame, from the transform origin
    Vec3 pos;                            // transform pose the body last agreed with
    Quat rot;
    Vec3 scale{1.f, 1.f, 1.f};  // lossy scale of the body's transform at the last check
    glm::mat4 matrix{0.f};      // transform matrix at the last check
    int layer = -1;             // object layer the filter was made for
    bool childSolids = false;   // some solid sits on another object than the body
    Vec3 preVelocity;           // velocity before the current step
    bool shapeDirty = true;
    bool inWorld = false;
    int group = 0, mask = 0;
    bool movePending = false, rotatePending = false;
    bool moved = false;  // MovePosition / MoveRotation done this step
    Vec3 movePos;
    Quat moveRot;
    float dampingDt = -1.f;  // step the damping factors were converted for
    // Parking: a sleeping body moves to a collision world of its own that is never stepped,
    // so it costs nothing per step, until something moving is about to reach it.
    bool parked = false;
    bool parkPending = false;                 // fell asleep this step
    std::vector<std::uint64_t> restingPairs;  // contacts it had when parked
    int restingSteps = 0;                     // steps left in which those count as old
    std::size_t slot = 0;                     // index in BulletWorld::_bodies
    std::size_t listSlot = 0;                 // index in BulletWorld::_active or _parked
};

} // namespace detail

// Owns the Bullet world and the bookkeeping between components and Bullet objects.
class BulletWorld {
public:
    explicit BulletWorld(Scene& scene);
    ~BulletWorld();
    BulletWorld(const BulletWorld&) = delete;
    BulletWorld& operator=(const BulletWorld&) = delete;

    // --- Components ------------------------------------------------------------------
    void AddCollider(Collider& c);
    void RemoveCollider(Collider& c);
    void ColliderChanged(Collider& c);  // shape size or trigger flag
    void AddBody(Rigidbody& rb);
    void RemoveBody(Rigidbody& rb);
    void SetKinematic(Rigidbody& rb, bool kinematic);
    // Brings one body up to date with its transform (and new colliders), so what code asks
    // of it between steps answers for where the transform has put it.
    void Refresh(detail::BodyEntry& e);
    // Makes a body simulated and awake (a parked one is taken back first).
    void Wake(detail::BodyEntry& e);
    bool IsSleeping(const detail::BodyEntry& e) const;
    void ApplySettings(detail::BodyEntry& e);  // gravity, damping, freeze
    void MassChanged(detail::BodyEntry& e);
    Rigidbody* BodyOf(const Collider& c) const;

    // --- Stepping --------------------------------------------------------------------
    // Brings Bullet up to date with the components and transforms.
    void Sync(bool forStep);
    void Step(float dt);

    // --- Queries ---------------------------------------------------------------------
    void Overlap(const btConvexShape& shape, const btTransform& pose, LayerSet mask, QueryTriggers triggers,
                 std::vector<Collider*>& out);
    bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, LayerSet mask, QueryTriggers triggers,
                 RaycastHit& hit);
    std::vector<RaycastHit> RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, LayerSet mask,
                                       QueryTriggers triggers);

    Vec3 gravity() const { return _gravity; }
    void SetGravity(Vec3 g);

    int bodyCount() const { return static_cast<int>(_bodies.size()); }
    int awakeBodyCount() const;
    int colliderCount() const { return static_cast<int>(_colliders.size()); }

    // Body pose <-> transform pose, through the centre of mass.
    static btTransform BodyPose(const detail::BodyEntry& e, Vec3 pos, Quat rot);
    static void TransformPose(const detail::BodyEntry& e, Vec3& pos, Quat& rot);
    // The collider a Bullet object (and compound child) stands for.
    Collider* ColliderOf(const btCollisionObject* obj, int childIndex) const;

private:
    struct ContactEvent {
        Ref<Collider> a, b;
        Vec3 point;
        Vec3 normal;            // from b towards a
        Vec3 relativeVelocity;  // b's minus a's
        std::uint32_t keyA, keyB;
    };

    void Resolve(detail::ColliderEntry& e);
    void Unresolve(detail::ColliderEntry& e);
    void ResolveAgain(detail::ColliderEntry& e);  // at the next sync
    void ReshapeBody(detail::BodyEntry& b);       // at the next sync
    void PlaceOwnObject(detail::ColliderEntry& e);
    void AddOwnObjectToWorld(detail::ColliderEntry& e);
    void RemoveOwnObject(detail::ColliderEntry& e);
    void RebuildShape(detail::ColliderEntry& e, Vec3 scale);
    void RebuildBody(detail::BodyEntry& e);
    void AddBodyToWorld(detail::BodyEntry& e);
    void RemoveBodyFromWorld(detail::BodyEntry& e);
    void SyncCollider(detail::ColliderEntry& e);
    void SyncBody(detail::BodyEntry& e, bool forStep);
    void WakeParkedAhead(const detail::BodyEntry& b);
    static void ListAdd(std::vector<detail::BodyEntry*>& list, detail::BodyEntry& b);
    static void ListRemove(std::vector<detail::BodyEntry*>& list, detail::BodyEntry& b);
    void WriteBack();
    void Park(detail::BodyEntry& b);
    void Unpark(detail::BodyEntry& b);
    void UpdateParking();
    void CollectContacts();
    bool WasResting(const btCollisionObject* obj, std::uint64_t key) const;
    void DispatchContacts();
    void DeliverAll(std::vector<ContactEvent>& events);
    void Deliver(Collider& self, Collider& other, Vec3 point, Vec3 normal, Vec3 relVel);
    int LayerMaskOf(int layer) const;
    // Through the stepped world and the parking, after a sync.
    void TraceRay(Vec3 origin, Vec3 dir, float length, btCollisionWorld::RayResultCallback& cb);

    Scene& _scene;
    std::unique_ptr<btDefaultCollisionConfiguration> _config;
    std::unique_ptr<ContactDispatcher> _dispatcher;
    std::unique_ptr<btBroadphaseInterface> _broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> _solver;
    std::unique_ptr<btDiscreteDynamicsWorld> _world;
    // Where parked bodies wait: found by queries, never stepped, no pairs kept.
    std::unique_ptr<btNullPairCache> _parkingPairs;
    std::unique_ptr<btBroadphaseInterface> _parkingBroadphase;
    std::unique_ptr<btCollisionWorld> _parking;
    struct PairFilter : btOverlapFilterCallback {
        bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;
    } _pairFilter;
    btEmptyShape _emptyShape;
    Vec3 _gravity{0.f, -9.81f, 0.f};

    std::vector<std::unique_ptr<detail::ColliderEntry>> _colliders;
    std::vector<std::unique_ptr<detail::BodyEntry>> _bodies;
    std::vector<detail::ColliderEntry*> _standalone;  // colliders with an own object
    // Every body is in one of these: parked sleepers apart, so a step passes them quickly.
    std::vector<detail::BodyEntry*> _active;
    std::vector<detail::BodyEntry*> _parked;
    // What a parked body's per-step look needs, side by side in memory.
    struct ParkedCheck {
        const Transform* transform;
        const GameObject* object;
        int layer;
        int mask;
        glm::mat4 matrix;
    };
    std::vector<ParkedCheck> _parkedChecks;  // parallel to _parked
    static ParkedCheck ParkedCheckOf(const detail::BodyEntry& b);  // as the body is now
    bool ParkedUnchanged(const ParkedCheck& c) const;
    void AddParked(detail::BodyEntry& b);
    void RemoveParked(detail::BodyEntry& b);
    std::vector<detail::ColliderEntry*> _unresolved;
    std::vector<detail::BodyEntry*> _dirtyBodies;
    // The room of what Sync works through, handed back and forth with the two lists above; and
    // the entries of colliders and bodies that left, kept for the next ones, so a pooled
    // object switched on and off (a carried dummy sheep, a hidden sheep) allocates nothing.
    std::vector<detail::ColliderEntry*> _resolving;
    std::vector<detail::BodyEntry*> _rebuilding;
    std::vector<std::unique_ptr<detail::ColliderEntry>> _spareColliders;
    std::vector<std::unique_ptr<detail::BodyEntry>> _spareBodies;
    std::vector<Collider*> _below;  // AddBody's look at the colliders under a new body
    // Contact hooks run from these; they keep their capacity, so a warm step that makes new
    // contacts allocates nothing.
    std::vector<ContactEvent> _events;
    std::vector<ContactEvent> _delivering;   // this step's events while their hooks run
    int _dispatchDepth = 0;                  // a hook that steps the world dispatches again
    std::vector<Ref<Component>> _receivers;  // components of the objects being told, a stack
    std::vector<detail::BodyEntry*> _written;
    std::vector<detail::BodyEntry*> _toPark;
    std::vector<detail::BodyEntry*> _unparked;
    std::vector<detail::BodyEntry*> _waking;
    float _stepDt = 0.02f;
};

} // namespace meadow
