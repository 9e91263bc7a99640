#pragma once
// Private to engine/physics: the Box2D side of Physics2DWorld. Includes Box2D.
#include <box2d/box2d.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/physics/Collider2D.h"
#include "engine/scene/Ref.h"

namespace meadow {

class Component;
class Scene;
class Rigidbody2D;

namespace detail {

struct Body2DEntry;

struct Collider2DEntry {
    Collider2D* collider = nullptr;
    Collider2D::Shape built;
    Vec2 builtScale{1.f, 1.f};
    bool shapeDirty = true;
    bool unresolved = true;
    Body2DEntry* body = nullptr;  // the body the fixture hangs on, when it has one
    b2Body* ownBody = nullptr;    // static body of a collider without a Rigidbody2D
    b2Fixture* fixture = nullptr;
    Vec3 pos;  // transform pose the fixture was placed for
    Quat rot;
    int layer = 0;
    std::size_t slot = 0;
};

struct Body2DEntry {
    Rigidbody2D* rb = nullptr;
    b2Body* body = nullptr;
    std::vector<Collider2DEntry*> fixtures;
    Vec3 pos;  // transform pose the body last agreed with
    Quat rot;
    Vec3 scale{1.f, 1.f, 1.f};
    bool fixturesDirty = true;
    bool movePending = false, moved = false;
    bool sweeping = false;  // velocity borrowed by a kinematic MovePosition
    Vec2 movePos;
    std::size_t slot = 0;
};

} // namespace detail

class Box2DWorld {
public:
    explicit Box2DWorld(Scene& scene);
    ~Box2DWorld();
    Box2DWorld(const Box2DWorld&) = delete;
    Box2DWorld& operator=(const Box2DWorld&) = delete;

    void AddCollider(Collider2D& c);
    // A collider leaving while it overlaps a trigger ends those overlaps at once, on both
    // sides, unless `endTriggers` is false (the collider is being destroyed outright).
    void RemoveCollider(Collider2D& c, bool endTriggers = true);
    void ColliderChanged(Collider2D& c);
    void AddBody(Rigidbody2D& rb);
    void RemoveBody(Rigidbody2D& rb);
    void ApplySettings(detail::Body2DEntry& e);
    void ApplyMass(detail::Body2DEntry& e);

    void Sync(bool forStep);
    void Step(float dt);

    void Overlap(const b2Shape& shape, const b2Transform& pose, LayerSet mask, std::vector<Collider2D*>& out);

    Vec2 gravity() const;
    void SetGravity(Vec2 g);
    int bodyCount() const { return static_cast<int>(_bodies.size()); }

    static float AngleOf(Quat q);

private:
    class Filter : public b2ContactFilter {
    public:
        explicit Filter(Scene& scene) : _scene(scene) {}
        bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;

    private:
        Scene& _scene;
    };

    Rigidbody2D* BodyOf(const Collider2D& c) const;
    void Resolve(detail::Collider2DEntry& e);
    void Unresolve(detail::Collider2DEntry& e);
    void CreateFixture(detail::Collider2DEntry& e, b2Body& body, Vec2 offset, float angle, Vec2 scale);
    void DestroyFixture(detail::Collider2DEntry& e);
    void RebuildFixtures(detail::Body2DEntry& b);
    void MarkDirty(detail::Body2DEntry& b);
    void SyncCollider(detail::Collider2DEntry& e);
    void SyncBody(detail::Body2DEntry& b, bool forStep);
    void WriteBack();
    // Trigger overlaps: the touching sensor pairs after each step, compared with the step
    // before. Pairs are kept by collider, not by Box2D contact, so a fixture rebuilt for a
    // scale change does not end and restart an overlap.
    struct TriggerPair {
        Ref<Collider2D> a, b;  // a has the lower instance id
        std::uint32_t keyA = 0, keyB = 0;
        bool enter = false;      // in the event list: an enter, else an exit
        bool firstOnly = false;  // an exit owed to side a alone (b never heard the enter)
    };
    void CollectTriggers();
    void DispatchTriggers();
    void EndTriggers(Collider2D& c, Rigidbody2D* body, bool deliver);
    // `selfBody`: the body `self` belonged to (it may have just been taken off it).
    void DeliverTrigger(Collider2D& self, Collider2D& other, bool enter, Rigidbody2D* selfBody);

    Scene& _scene;
    Filter _filter;
    std::unique_ptr<b2World> _world;
    std::vector<std::unique_ptr<detail::Collider2DEntry>> _colliders;
    std::vector<std::unique_ptr<detail::Body2DEntry>> _bodies;
    std::vector<detail::Collider2DEntry*> _unresolved;
    std::vector<detail::Body2DEntry*> _dirtyBodies;
    float _stepDt = 0.02f;
    int _sensorCount = 0;  // sensor fixtures in the world; none means no contact walk
    std::vector<TriggerPair> _touchingTriggers, _scratchTriggers, _triggerEvents, _dispatching;
    std::size_t _dispatchNext = 0;  // the event of _dispatching being delivered
    int _dispatchSide = 0;          // and to which side: 0 for a, 1 for b
    // A list of hook targets per nesting level; a deque, so a deeper level never moves a shallower one.
    std::deque<std::vector<Ref<Component>>> _hookLists;
    std::size_t _hookDepth = 0;
};

} // namespace meadow
