#include "engine/physics/BulletWorld.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Log.h"
#include "engine/core/PortableMath.h"
#include "engine/physics/BulletMemory.h"
#include "engine/physics/Collision.h"
#include "engine/physics/ContactDispatcher.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SwapRemove.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace meadow {

using detail::BodyEntry;
using detail::ColliderEntry;

namespace {

// Before anything in the process can ask Bullet for memory.
[[maybe_unused]] const bool g_bulletMemory = (InstallBulletMemory(), true);

// Tags in btCollisionObject::userIndex telling what the user pointer is.
constexpr int kColliderTag = 1;
constexpr int kBodyTag = 2;

// Surfaces this close count as touching for OnCollisionEnter (Bullet keeps manifold points
// up to its breaking threshold, a little further out).
constexpr float kContactOffset = 0.01f;
// Longest ray Bullet is asked to trace; beyond this floats lose the fraction.
constexpr float kMaxRayLength = 1.0e6f;
constexpr float kFriction = 0.6f;
// How far beyond the step ahead of a moving body parked bodies are woken: room for the
// velocity changes within that step.
constexpr float kParkMargin = 0.1f;
constexpr float kMinSize = 1e-4f;
constexpr int kContactPoolSize = 8192;
constexpr std::size_t kReservedContactEvents = 64;

btVector3 ToBt(Vec3 v) { return {v.x, v.y, v.z}; }
Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion ToBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
Quat FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

// Exact comparisons: any change a game makes to a transform must reach the simulation.
bool Same(Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool Same(Quat a, Quat b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }
// Bitwise: any change at all counts (a -0 for a 0 only costs one needless re-sync).
bool SameMatrix(const glm::mat4& a, const glm::mat4& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool IsIdentity(Quat q) { return std::fabs(std::fabs(q.w) - 1.f) < 1e-6f; }

std::uint64_t PairKey(const Collider* a, const Collider* b) {
    std::uint64_t x = a->instanceId(), y = b->instanceId();
    return x < y ? (x << 32) | y : (y << 32) | x;
}

int LayerBit(int layer) { return static_cast<int>(LayerSet::Of(layer).bits); }

float ShapeVolume(const Collider::Shape& s) {
    switch (s.kind) {
        case Collider::Shape::Kind::Box:
            return 8.f * s.halfExtents.x * s.halfExtents.y * s.halfExtents.z;
        case Collider::Shape::Kind::Sphere:
            return 4.f / 3.f * math::kPi * s.radius * s.radius * s.radius;
        case Collider::Shape::Kind::Capsule: {
            float cyl = std::max(s.height - 2.f * s.radius, 0.f);
            return math::kPi * s.radius * s.radius * (cyl + 4.f / 3.f * s.radius);
        }
    }
    return 0.f;
}

std::unique_ptr<btCollisionShape> MakeShape(const Collider::Shape& s) {
    switch (s.kind) {
        case Collider::Shape::Kind::Box: {
            Vec3 h = Vec3::Max(s.halfExtents, Vec3(kMinSize, kMinSize, kMinSize));
            auto box = std::make_unique<btBoxShape>(ToBt(h));
            // Bullet's box margin sits inside the box; keep it smaller than the thinnest side.
            box->setMargin(std::min(0.04f, 0.5f * std::min({h.x, h.y, h.z})));
            return box;
        }
        case Collider::Shape::Kind::Sphere:
            return std::make_unique<btSphereShape>(std::max(s.radius, kMinSize));
        case Collider::Shape::Kind::Capsule: {
            float r = std::max(s.radius, kMinSize);
            float cyl = std::max(s.height - 2.f * r, 0.f);
            if (s.direction == 0) return std::make_unique<btCapsuleShapeX>(r, cyl);
            if (s.direction == 2) return std::make_unique<btCapsuleShapeZ>(r, cyl);
            return std::make_unique<btCapsuleShape>(r, cyl);
        }
    }
    return std::make_unique<btSphereShape>(kMinSize);
}

// Pose of a collider's own object: its transform pose moved to the collider's centre.
btTransform ColliderPose(const Collider& c, Vec3 pos, Quat rot, Vec3 scale) {
    Vec3 origin = pos + rot * Vec3::Scale(c.center(), scale);
    return btTransform(ToBt(rot), ToBt(origin));
}

// Bullet's damping multiplies by (1 - d)^dt; match a division by (1 + drag * dt) per step.
float DampingFor(float drag, float dt) {
    if (drag <= 0.f || dt <= 0.f) return 0.f;
    float d = 1.f - portable::Pow(1.f + drag * dt, -1.f / dt);
    return math::Clamp(d, 0.f, 1.f);
}

} // namespace

BulletWorld::BulletWorld(Scene& scene) : _scene(scene) {
    // Contact manifolds and pair algorithms come from fixed pools, and Bullet falls back to
    // the heap for each one past the end. Sized for a herd: about 1,200 bodies (a thousand
    // sheep, the dummies in flight, the props), each near up to six others and the ground.
    btDefaultCollisionConstructionInfo pools;
    pools.m_defaultMaxPersistentManifoldPoolSize = kContactPoolSize;
    pools.m_defaultMaxCollisionAlgorithmPoolSize = kContactPoolSize;
    _config = std::make_unique<btDefaultCollisionConfiguration>(pools);
    _dispatcher = std::make_unique<ContactDispatcher>(_config.get());
    _broadphase = std::make_unique<btDbvtBroadphase>();
    _solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    _world =
        std::make_unique<btDiscreteDynamicsWorld>(_dispatcher.get(), _broadphase.get(), _solver.get(), _config.get());
    _world->setGravity(ToBt(_gravity));
    // Sleeping and static objects keep their boxes; this world refreshes the ones it moves.
    _world->setForceUpdateAllAabbs(false);
    _world->getPairCache()->setOverlapFilterCallback(&_pairFilter);
    _parkingPairs = std::make_unique<btNullPairCache>();
    _parkingBroadphase = std::make_unique<btDbvtBroadphase>(_parkingPairs.get());
    _parking = std::make_unique<btCollisionWorld>(_dispatcher.get(), _parkingBroadphase.get(), _config.get());
    _parking->setForceUpdateAllAabbs(false);
    // A step's contact events go out through these two lists, which swap; room for a busy
    // step's worth up front, so a rare crowded landing does not grow them in play.
    _events.reserve(kReservedContactEvents);
    _delivering.reserve(kReservedContactEvents);
}

bool BulletWorld::PairFilter::needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const {
    if ((a->m_collisionFilterGroup & b->m_collisionFilterMask) == 0 ||
        (b->m_collisionFilterGroup & a->m_collisionFilterMask) == 0)
        return false;
    // Two static objects (parked bodies among them) have nothing to say to each other; the
    // pair would only be visited every step for nothing.
    // (Kinematic bodies carry Bullet's static flag too, but they move.)
    auto fixed = [](const btBroadphaseProxy* p) {
        const int flags = static_cast<const btCollisionObject*>(p->m_clientObject)->getCollisionFlags();
        return (flags & btCollisionObject::CF_STATIC_OBJECT) && !(flags & btCollisionObject::CF_KINEMATIC_OBJECT);
    };
    return !(fixed(a) && fixed(b));
}

BulletWorld::~BulletWorld() {
    // Normally empty by now (the scene removes its objects first); a component that outlives
    // the world must not point into it.
    for (auto& b : _bodies) {
        RemoveBodyFromWorld(*b);
        b->rb->_entry = nullptr;
        b->rb->_world = nullptr;
    }
    for (auto& c : _colliders) {
        RemoveOwnObject(*c);
        c->collider->_entry = nullptr;
        c->collider->_world = nullptr;
    }
}

// --- Components ------------------------------------------------------------------------

namespace {
// An entry a collider or body that left kept for the next one, or a new one.
template <class Entry>
std::unique_ptr<Entry> TakeSpare(std::vector<std::unique_ptr<Entry>>& spares) {
    if (spares.empty()) return std::make_unique<Entry>();
    std::unique_ptr<Entry> e = std::move(spares.back());
    spares.pop_back();
    return e;
}
} // namespace

void BulletWorld::AddCollider(Collider& c) {
    if (c._entry) return;
    std::unique_ptr<ColliderEntry> e = TakeSpare(_spareColliders);
    e->collider = &c;
    e->slot = _colliders.size();
    c._entry = e.get();
    _unresolved.push_back(e.get());
    _colliders.push_back(std::move(e));
}

void BulletWorld::RemoveCollider(Collider& c) {
    ColliderEntry* e = c._entry;
    if (!e) return;
    Unresolve(*e);
    std::erase(_unresolved, e);
    c._entry = nullptr;
    // Kept for the next collider; its Bullet objects go back to Bullet's kept blocks.
    std::unique_ptr<ColliderEntry> spare = std::move(_colliders[e->slot]);
    detail::SwapRemove(_colliders, e->slot, &ColliderEntry::slot);
    *spare = ColliderEntry{};
    _spareColliders.push_back(std::move(spare));
}

void BulletWorld::ColliderChanged(Collider& c) {
    ColliderEntry* e = c._entry;
    if (!e) return;
    e->shapeDirty = true;
    if (e->unresolved) return;
    if (e->body) {
        if (c.isTrigger())
            ResolveAgain(*e);
        else
            ReshapeBody(*e->body);
    } else if (e->trigger != c.isTrigger()) {
        ResolveAgain(*e);
    }
    // A shape change of an own object is picked up by SyncCollider.
}

Rigidbody* BulletWorld::BodyOf(const Collider& c) const {
    for (const Transform* t = &c.transform(); t; t = t->parent())
        for (auto& comp : t->gameObject().components())
            if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && rb->_entry && rb->_world == c._world) return rb;
    return nullptr;
}

void BulletWorld::Resolve(ColliderEntry& e) {
    Collider& c = *e.collider;
    e.unresolved = false;
    if (!c.isTrigger())
        if (Rigidbody* rb = BodyOf(c)) {
            BodyEntry& b = *rb->_entry;
            ReshapeBody(b);
            e.body = &b;
            e.childIndex = static_cast<int>(b.solids.size());
            b.solids.push_back(&e);
            return;
        }
    PlaceOwnObject(e);
}

void BulletWorld::Unresolve(ColliderEntry& e) {
    if (e.body) {
        BodyEntry& b = *e.body;
        ReshapeBody(b);
        std::erase(b.solids, &e);
        for (std::size_t i = 0; i < b.solids.size(); ++i) b.solids[i]->childIndex = static_cast<int>(i);
        e.body = nullptr;
    }
    RemoveOwnObject(e);
}

void BulletWorld::ResolveAgain(ColliderEntry& e) {
    Unresolve(e);
    e.unresolved = true;
    _unresolved.push_back(&e);
}

void BulletWorld::ReshapeBody(BodyEntry& b) {
    // Its shape refers to its colliders' shapes: out of the world and off them first.
    RemoveBodyFromWorld(b);
    b.body->setCollisionShape(&_emptyShape);
    b.compound.reset();
    if (!b.shapeDirty) {
        b.shapeDirty = true;
        _dirtyBodies.push_back(&b);
    }
}

void BulletWorld::RebuildShape(ColliderEntry& e, Vec3 scale) {
    e.built = e.collider->WorldShape(scale);
    e.builtScale = scale;
    e.shape = MakeShape(e.built);
    e.shapeDirty = false;
}

void BulletWorld::PlaceOwnObject(ColliderEntry& e) {
    e.object = std::make_unique<btCollisionObject>();
    e.object->setUserPointer(&e);
    e.object->setUserIndex(kColliderTag);
    e.object->setFriction(kFriction);
    e.standaloneSlot = _standalone.size();
    _standalone.push_back(&e);
    AddOwnObjectToWorld(e);
}

void BulletWorld::AddOwnObjectToWorld(ColliderEntry& e) {
    Collider& c = *e.collider;
    Transform& t = c.transform();
    e.matrix = t.localToWorldMatrix();
    e.pos = t.position();
    e.rot = t.rotation();
    Vec3 scale = t.lossyScale();
    if (!e.shape || e.shapeDirty || !Same(scale, e.builtScale)) RebuildShape(e, scale);
    e.trigger = c.isTrigger();
    btCollisionObject& o = *e.object;
    o.setCollisionShape(e.shape.get());
    o.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                        (e.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
    o.setWorldTransform(ColliderPose(c, e.pos, e.rot, e.builtScale));
    // Static like the static bodies Bullet files itself: a pair of a static collider and a
    // sleeping body is then skipped instead of tested every step.
    o.forceActivationState(ISLAND_SLEEPING);
    const int layer = c.gameObject().layer();
    e.group = LayerBit(layer);
    // Triggers pair with nothing: they only answer queries.
    e.mask = e.trigger ? 0 : LayerMaskOf(layer);
    _world->addCollisionObject(&o, e.group, e.mask);
}

void BulletWorld::RemoveOwnObject(ColliderEntry& e) {
    if (!e.object) return;
    _world->removeCollisionObject(e.object.get());
    e.object.reset();
    detail::SwapRemove(_standalone, e.standaloneSlot, &ColliderEntry::standaloneSlot);
}

void BulletWorld::AddBody(Rigidbody& rb) {
    if (rb._entry) return;
    std::unique_ptr<BodyEntry> e = TakeSpare(_spareBodies);
    e->rb = &rb;
    e->transform = &rb.transform();
    e->object = &rb.gameObject();
    e->slot = _bodies.size();
    Transform& t = rb.transform();
    e->pos = t.position();
    e->rot = t.rotation();
    e->scale = t.lossyScale();
    btRigidBody::btRigidBodyConstructionInfo info(rb._kinematic ? 0.f : rb._mass, nullptr, &_emptyShape);
    info.m_friction = kFriction;
    // Bullet's defaults put a slowly sliding body to sleep; these let it come to rest first.
    info.m_linearSleepingThreshold = 0.1f;
    info.m_angularSleepingThreshold = 0.1f;
    e->body = std::make_unique<btRigidBody>(info);
    btRigidBody& body = *e->body;
    body.setUserPointer(e.get());
    body.setUserIndex(kBodyTag);
    body.setWorldTransform(BodyPose(*e, e->pos, e->rot));
    body.setInterpolationWorldTransform(body.getWorldTransform());
    if (rb._kinematic) {
        body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        body.setActivationState(DISABLE_DEACTIVATION);
    } else {
        body.setLinearVelocity(ToBt(rb._velocity));
        body.setAngularVelocity(ToBt(rb._angularVelocity));
    }
    BodyEntry* raw = e.get();
    rb._entry = raw;
    _bodies.push_back(std::move(e));
    ListAdd(_active, *raw);
    raw->shapeDirty = true;
    _dirtyBodies.push_back(raw);

    // Solid colliders below that now have this body as their nearest one move over to it.
    _below.clear();
    rb.gameObject().GetComponentsInChildren<Collider>(_below);
    for (Collider* c : _below) {
        ColliderEntry* ce = c->_entry;
        if (!ce || ce->unresolved || c->_world != rb._world || c->isTrigger() || ce->body == raw) continue;
        if (BodyOf(*c) != &rb) continue;
        ResolveAgain(*ce);
    }
}

void BulletWorld::RemoveBody(Rigidbody& rb) {
    BodyEntry* e = rb._entry;
    if (!e) return;
    if (!rb._kinematic) {
        rb._velocity = FromBt(e->body->getLinearVelocity());
        rb._angularVelocity = FromBt(e->body->getAngularVelocity());
    }
    RemoveBodyFromWorld(*e);
    ListRemove(_active, *e);
    // Its colliders find a new owner (a body further up, or their own static object) at the
    // next step; if they are going inactive too they leave before that.
    for (ColliderEntry* s : e->solids) {
        s->body = nullptr;
        s->unresolved = true;
        _unresolved.push_back(s);
    }
    e->solids.clear();
    std::erase(_dirtyBodies, e);
    std::erase(_toPark, e);
    std::erase(_unparked, e);
    rb._entry = nullptr;
    // Kept for the next body with the room of its lists.
    std::unique_ptr<BodyEntry> spare = std::move(_bodies[e->slot]);
    detail::SwapRemove(_bodies, e->slot, &BodyEntry::slot);
    std::vector<ColliderEntry*> solids = std::move(spare->solids);
    std::vector<std::uint64_t> resting = std::move(spare->restingPairs);
    *spare = BodyEntry{};
    solids.clear();
    resting.clear();
    spare->solids = std::move(solids);
    spare->restingPairs = std::move(resting);
    _spareBodies.push_back(std::move(spare));
}

void BulletWorld::RebuildBody(BodyEntry& b) {
    Rigidbody& rb = *b.rb;
    Transform& bt = rb.transform();
    const Vec3 bp = bt.position();
    const Quat br = bt.rotation();
    const Quat inv = Quat::Inverse(br);
    b.pos = bp;
    b.rot = br;
    b.scale = bt.lossyScale();
    b.matrix = bt.localToWorldMatrix();
    b.childSolids = false;

    float volume = 0.f;
    Vec3 weighted;
    for (std::size_t i = 0; i < b.solids.size(); ++i) {
        ColliderEntry& s = *b.solids[i];
        s.childIndex = static_cast<int>(i);
        Transform& ct = s.collider->transform();
        Vec3 cs = ct.lossyScale();
        if (!s.shape || s.shapeDirty || !Same(cs, s.builtScale)) RebuildShape(s, cs);
        if (&ct == &bt) {
            s.relPos = Vec3::Scale(s.collider->center(), cs);
            s.relRot = Quat::identity();
        } else {
            b.childSolids = true;
            Vec3 centre = ct.position() + ct.rotation() * Vec3::Scale(s.collider->center(), cs);
            s.relPos = inv * (centre - bp);
            s.relRot = (inv * ct.rotation()).normalized();
        }
        float v = std::max(ShapeVolume(s.built), 1e-9f);
        volume += v;
        weighted += s.relPos * v;
    }
    b.com = volume > 0.f ? weighted / volume : Vec3{};

    btRigidBody& body = *b.body;
    if (b.solids.empty()) {
        body.setCollisionShape(&_emptyShape);
        b.compound.reset();
    } else if (b.solids.size() == 1 && IsIdentity(b.solids[0]->relRot)) {
        // One collider: its shape sits right on the centre of mass, no compound needed.
        body.setCollisionShape(b.solids[0]->shape.get());
        b.compound.reset();
    } else {
        b.compound = std::make_unique<btCompoundShape>(false, static_cast<int>(b.solids.size()));
        for (ColliderEntry* s : b.solids)
            b.compound->addChildShape(btTransform(ToBt(s->relRot), ToBt(s->relPos - b.com)), s->shape.get());
        body.setCollisionShape(b.compound.get());
    }
    body.setWorldTransform(BodyPose(b, bp, br));
    body.setInterpolationWorldTransform(body.getWorldTransform());
    MassChanged(b);

    // Fast small bodies would tunnel through thin ground in one 0.02 s step.
    if (!b.solids.empty()) {
        btVector3 mn, mx;
        body.getCollisionShape()->getAabb(btTransform::getIdentity(), mn, mx);
        btVector3 size = mx - mn;
        float smallest = std::min({size.x(), size.y(), size.z()});
        body.setCcdMotionThreshold(0.5f * smallest);
        body.setCcdSweptSphereRadius(0.4f * smallest);
    } else {
        body.setCcdMotionThreshold(0.f);
    }
    b.shapeDirty = false;
    AddBodyToWorld(b);
}

void BulletWorld::MassChanged(BodyEntry& b) {
    if (b.parked) return;  // given back when it is taken out of the parking
    Rigidbody& rb = *b.rb;
    btRigidBody& body = *b.body;
    if (rb._kinematic) {
        body.setMassProps(0.f, btVector3(0, 0, 0));
        body.updateInertiaTensor();
        return;
    }
    btVector3 inertia(0, 0, 0);
    if (b.solids.empty())
        inertia = btVector3(1, 1, 1) * (rb._mass / 6.f);  // a unit cube of that mass
    else
        body.getCollisionShape()->calculateLocalInertia(rb._mass, inertia);
    body.setMassProps(rb._mass, inertia);
    body.updateInertiaTensor();
    ApplySettings(b);
}

void BulletWorld::ApplySettings(BodyEntry& b) {
    Rigidbody& rb = *b.rb;
    btRigidBody& body = *b.body;
    if (rb._useGravity) {
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(rb._kinematic ? btVector3(0, 0, 0) : ToBt(_gravity));
    } else {
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, 0, 0));
    }
    float f = rb._freezeRotation ? 0.f : 1.f;
    body.setAngularFactor(btVector3(f, f, f));
    if (rb._freezeRotation) body.setAngularVelocity(btVector3(0, 0, 0));
    b.dampingDt = -1.f;
}

void BulletWorld::SetKinematic(Rigidbody& rb, bool kinematic) {
    BodyEntry* e = rb._entry;
    if (!e) return;
    btRigidBody& body = *e->body;
    // Bullet files bodies by kind when they are added: switch kinds outside the world.
    const bool wasInWorld = e->inWorld;
    RemoveBodyFromWorld(*e);
    if (kinematic) {
        body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
        body.clearForces();
        body.setInterpolationWorldTransform(body.getWorldTransform());
    } else {
        // The transform led while kinematic; the simulation starts from it, at rest.
        Transform& t = rb.transform();
        e->pos = t.position();
        e->rot = t.rotation();
        body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        body.setWorldTransform(BodyPose(*e, e->pos, e->rot));
        body.setInterpolationWorldTransform(body.getWorldTransform());
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
    }
    MassChanged(*e);
    if (wasInWorld) AddBodyToWorld(*e);
    if (kinematic) {
        body.forceActivationState(DISABLE_DEACTIVATION);
    } else {
        body.forceActivationState(ACTIVE_TAG);
        body.setDeactivationTime(0.f);
    }
}

void BulletWorld::AddBodyToWorld(BodyEntry& b) {
    if (b.inWorld) return;
    const int layer = b.rb->gameObject().layer();
    b.layer = layer;
    if (b.solids.empty()) {
        b.group = 0;
        b.mask = 0;
    } else {
        // Queries test the group first; a collider on a child object may sit on another layer.
        std::uint32_t group = LayerSet::Of(layer).bits;
        for (ColliderEntry* s : b.solids) group |= LayerSet::Of(s->collider->gameObject().layer()).bits;
        b.group = static_cast<int>(group);
        b.mask = LayerMaskOf(layer);
    }
    _world->addRigidBody(b.body.get(), b.group, b.mask);
    b.inWorld = true;
    // Adding resets gravity and activation to the world's defaults.
    ApplySettings(b);
    if (b.rb->_kinematic) b.body->forceActivationState(DISABLE_DEACTIVATION);
}

void BulletWorld::RemoveBodyFromWorld(BodyEntry& b) {
    if (!b.inWorld) return;
    b.inWorld = false;
    if (b.parked) {
        _parking->removeCollisionObject(b.body.get());
        b.parked = false;
        RemoveParked(b);
        ListAdd(_active, b);
        b.body->setUserIndex2(0);
        MassChanged(b);
        return;
    }
    _world->removeRigidBody(b.body.get());
}

void BulletWorld::Park(BodyEntry& b) {
    btRigidBody& body = *b.body;
    _world->removeRigidBody(&body);
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
    body.clearForces();
    body.setMassProps(0.f, btVector3(0, 0, 0));  // files it as static
    _parking->addCollisionObject(&body, b.group, b.mask);
    body.forceActivationState(ISLAND_SLEEPING);
    b.parked = true;
    b.inWorld = true;
    ListRemove(_active, b);
    AddParked(b);
}

void BulletWorld::AddParked(BodyEntry& b) {
    b.listSlot = _parked.size();
    _parked.push_back(&b);
    _parkedChecks.push_back(ParkedCheckOf(b));
}

void BulletWorld::RemoveParked(BodyEntry& b) {
    const std::size_t slot = b.listSlot;
    if (slot >= _parked.size() || _parked[slot] != &b) return;
    if (slot + 1 != _parked.size()) {
        _parked[slot] = _parked.back();
        _parkedChecks[slot] = _parkedChecks.back();
        _parked[slot]->listSlot = slot;
    }
    _parked.pop_back();
    _parkedChecks.pop_back();
}

void BulletWorld::Unpark(BodyEntry& b) {
    if (!b.parked) return;
    RemoveBodyFromWorld(b);
    AddBodyToWorld(b);
    b.body->activate(true);
    // Contacts it had while parked come back as new manifolds; they are not new contacts.
    if (!b.restingPairs.empty()) {
        if (b.restingSteps <= 0) _unparked.push_back(&b);
        b.restingSteps = 3;
    }
}

void BulletWorld::Refresh(BodyEntry& b) {
    if (b.shapeDirty || !_unresolved.empty() || !_dirtyBodies.empty()) {
        Sync(false);
        return;
    }
    SyncBody(b, false);
    if (b.parked) _parkedChecks[b.listSlot] = ParkedCheckOf(b);
}

void BulletWorld::Wake(BodyEntry& b) {
    if (b.rb->_kinematic) return;
    if (b.parked)
        Unpark(b);
    else
        b.body->activate(true);
}

void BulletWorld::ListAdd(std::vector<BodyEntry*>& list, BodyEntry& b) {
    b.listSlot = list.size();
    list.push_back(&b);
}

void BulletWorld::ListRemove(std::vector<BodyEntry*>& list, BodyEntry& b) {
    const std::size_t slot = b.listSlot;
    if (slot >= list.size() || list[slot] != &b) return;
    detail::SwapRemove(list, slot, &BodyEntry::listSlot);
}

bool BulletWorld::IsSleeping(const BodyEntry& b) const {
    return b.parked || b.body->getActivationState() == ISLAND_SLEEPING;
}

int BulletWorld::LayerMaskOf(int layer) const {
    if (layer < 0 || layer > 31) return 0;
    return static_cast<int>(_scene.layers().collides[static_cast<std::size_t>(layer)]);
}

btTransform BulletWorld::BodyPose(const BodyEntry& e, Vec3 pos, Quat rot) {
    return btTransform(ToBt(rot), ToBt(pos + rot * e.com));
}

void BulletWorld::TransformPose(const BodyEntry& e, Vec3& pos, Quat& rot) {
    const btTransform& w = e.body->getWorldTransform();
    rot = FromBt(w.getRotation());
    pos = FromBt(w.getOrigin()) - rot * e.com;
}

void BulletWorld::SetGravity(Vec3 g) {
    _gravity = g;
    _world->setGravity(ToBt(g));
    for (auto& b : _bodies) {
        ApplySettings(*b);
        Wake(*b);
    }
}

int BulletWorld::awakeBodyCount() const {
    int n = 0;
    for (auto& b : _bodies)
        if (b->inWorld && !b->rb->_kinematic && b->body->isActive()) ++n;
    return n;
}

// --- Stepping --------------------------------------------------------------------------

void BulletWorld::Sync(bool forStep) {
    // Resolving may queue more (for the next Sync). The lists worked through are locals, so a
    // hook that comes back in here walks its own, and they return their room when done.
    if (!_unresolved.empty()) {
        std::vector<ColliderEntry*> list = std::move(_resolving);
        list.swap(_unresolved);
        for (ColliderEntry* e : list)
            if (e->unresolved) Resolve(*e);
        list.clear();
        _resolving = std::move(list);
    }
    if (!_dirtyBodies.empty()) {
        std::vector<BodyEntry*> list = std::move(_rebuilding);
        list.swap(_dirtyBodies);
        for (BodyEntry* b : list)
            if (b->shapeDirty) RebuildBody(*b);
        list.clear();
        _rebuilding = std::move(list);
    }
    for (std::size_t i = 0; i < _standalone.size(); ++i) SyncCollider(*_standalone[i]);
    // Backwards: a parked body that has to wake leaves the list, the last one takes its slot.
    for (std::size_t i = _parked.size(); i-- > 0;) {
        if (ParkedUnchanged(_parkedChecks[i])) continue;
        BodyEntry& b = *_parked[i];
        SyncBody(b, forStep);
        if (b.parked) _parkedChecks[b.listSlot] = ParkedCheckOf(b);
    }
    for (std::size_t i = 0; i < _active.size(); ++i) SyncBody(*_active[i], forStep);
    // Whatever moves in the coming step wakes the parked bodies in its way first, so they
    // meet it as bodies and not as walls.
    if (forStep && !_parked.empty())
        for (std::size_t i = 0; i < _active.size(); ++i) WakeParkedAhead(*_active[i]);
}

void BulletWorld::WakeParkedAhead(const BodyEntry& b) {
    if (!b.inWorld || b.parked) return;
    const btRigidBody& body = *b.body;
    if (!body.isActive()) return;
    btVector3 mn, mx;
    body.getCollisionShape()->getAabb(body.getWorldTransform(), mn, mx);
    // The box swept over the step by the velocity. A kinematic body sent somewhere by
    // MovePosition is already there (its move was applied above), so its box covers it.
    const btVector3 travel = b.rb->_kinematic ? btVector3(0, 0, 0) : body.getLinearVelocity() * _stepDt;
    const float reach = body.getAngularVelocity().length() * _stepDt * (mx - mn).length() * 0.5f;
    const btVector3 pad(kParkMargin + reach, kParkMargin + reach, kParkMargin + reach);
    btVector3 lo = mn, hi = mx;
    lo.setMin(mn + travel);
    hi.setMax(mx + travel);
    lo -= pad;
    hi += pad;
    struct Found : btBroadphaseAabbCallback {
        std::vector<BodyEntry*>* out;
        bool process(const btBroadphaseProxy* proxy) override {
            const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            out->push_back(static_cast<BodyEntry*>(o->getUserPointer()));
            return true;
        }
    } found;
    found.out = &_waking;
    _waking.clear();
    _parkingBroadphase->aabbTest(lo, hi, found);
    for (BodyEntry* p : _waking) Unpark(*p);
}

void BulletWorld::SyncCollider(ColliderEntry& e) {
    Collider& c = *e.collider;
    Transform& t = c.transform();
    const int layer = c.gameObject().layer();
    const int group = LayerBit(layer);
    const int mask = e.trigger ? 0 : LayerMaskOf(layer);
    const glm::mat4& m = t.localToWorldMatrix();
    if (e.shapeDirty || group != e.group || mask != e.mask ||
        (!SameMatrix(m, e.matrix) && !Same(t.lossyScale(), e.builtScale))) {
        // Pairs cached by the broadphase know the old shape and filter: start afresh.
        _world->removeCollisionObject(e.object.get());
        AddOwnObjectToWorld(e);
        return;
    }
    if (SameMatrix(m, e.matrix)) return;
    e.matrix = m;
    const Vec3 p = t.position();
    const Quat r = t.rotation();
    if (!Same(p, e.pos) || !Same(r, e.rot)) {
        e.pos = p;
        e.rot = r;
        e.object->setWorldTransform(ColliderPose(c, p, r, e.builtScale));
        _world->updateSingleAabb(e.object.get());
    }
}

BulletWorld::ParkedCheck BulletWorld::ParkedCheckOf(const BodyEntry& b) {
    return {b.transform, b.object, b.layer, b.mask, b.matrix};
}

bool BulletWorld::ParkedUnchanged(const ParkedCheck& c) const {
    const int layer = c.object->layer();
    return layer == c.layer && LayerMaskOf(layer) == c.mask && SameMatrix(c.transform->localToWorldMatrix(), c.matrix);
}

void BulletWorld::SyncBody(BodyEntry& b, bool forStep) {
    if (!b.inWorld) return;
    Rigidbody& rb = *b.rb;
    Transform& t = rb.transform();
    btRigidBody& body = *b.body;

    // One look at the matrix tells whether anything about the transform changed.
    const glm::mat4& m = t.localToWorldMatrix();
    const bool changed = !SameMatrix(m, b.matrix);
    const int layer = rb.gameObject().layer();
    bool refilter = !b.solids.empty() && (layer != b.layer || LayerMaskOf(layer) != b.mask);
    bool rebuild = false;
    if (changed) {
        b.matrix = m;
        rebuild = !Same(t.lossyScale(), b.scale);
    }
    if (b.childSolids && !rebuild) {
        const Quat inv = Quat::Inverse(t.rotation());
        const Vec3 origin = t.position();
        for (ColliderEntry* s : b.solids) {
            Transform& ct = s->collider->transform();
            if (&ct == &t) continue;
            // A collider on a child object: its place in the body may have changed.
            Vec3 cs = ct.lossyScale();
            Vec3 centre = ct.position() + ct.rotation() * Vec3::Scale(s->collider->center(), cs);
            Vec3 relPos = inv * (centre - origin);
            if (!Same(cs, s->builtScale) || Vec3::Distance(relPos, s->relPos) > 1e-5f ||
                Quat::Angle((inv * ct.rotation()).normalized(), s->relRot) > 1e-3f)
                rebuild = true;
            if (!(static_cast<std::uint32_t>(b.group) & LayerSet::Of(s->collider->gameObject().layer()).bits))
                refilter = true;
        }
    }
    if (rebuild) {
        Vec3 v = FromBt(body.getLinearVelocity()), w = FromBt(body.getAngularVelocity());
        RemoveBodyFromWorld(b);
        RebuildBody(b);
        body.setLinearVelocity(ToBt(v));
        body.setAngularVelocity(ToBt(w));
    } else if (refilter) {
        RemoveBodyFromWorld(b);
        AddBodyToWorld(b);
        // New partners or none: a sleeper must find out.
        if (!rb._kinematic) body.activate(true);
    }

    if (changed) {
        const Vec3 p = t.position();
        const Quat r = t.rotation();
        if (!Same(p, b.pos) || !Same(r, b.rot)) {
            // Moved by code: a teleport, for dynamic and kinematic bodies alike.
            if (b.parked) Unpark(b);
            b.pos = p;
            b.rot = r;
            btTransform w = BodyPose(b, p, r);
            body.setWorldTransform(w);
            body.setInterpolationWorldTransform(w);
            if (!rb._kinematic) body.activate(true);
            _world->updateSingleAabb(&body);
        }
    }
    if (!forStep || b.parked) return;

    if (b.movePending || b.rotatePending) {
        Vec3 cp;
        Quat cr;
        TransformPose(b, cp, cr);
        btTransform w = BodyPose(b, b.movePending ? b.movePos : cp, b.rotatePending ? b.moveRot : cr);
        body.setWorldTransform(w);
        // A kinematic body sweeps there (its velocity comes from the move); a dynamic one jumps.
        if (!rb._kinematic) {
            body.setInterpolationWorldTransform(w);
            body.activate(true);
        }
        b.movePending = b.rotatePending = false;
        b.moved = true;
    }
    if (rb._kinematic) return;
    const float dt = _stepDt;
    if (b.dampingDt != dt) {
        body.setDamping(DampingFor(rb._drag, dt), DampingFor(rb._angularDrag, dt));
        b.dampingDt = dt;
    }
    if (body.isActive()) {
        b.preVelocity = FromBt(body.getLinearVelocity());
        btVector3 w = body.getAngularVelocity();
        float cap = rb._maxAngularVelocity;
        if (w.length2() > cap * cap) body.setAngularVelocity(w * (cap / w.length()));
    }
}

void BulletWorld::Step(float dt) {
    if (!(dt > 0.f)) return;
    _stepDt = dt;
    Sync(true);
    _world->stepSimulation(dt, 0, dt);
    WriteBack();
    CollectContacts();
    DispatchContacts();
    UpdateParking();
}

void BulletWorld::WriteBack() {
    _written.clear();
    for (BodyEntry* e : _active) {
        BodyEntry& b = *e;
        if (!b.inWorld) continue;
        const bool write = b.rb->_kinematic ? b.moved : b.body->isActive();
        if (!write) {
            if (!b.rb->_kinematic && !b.parked && !b.parkPending && b.body->getActivationState() == ISLAND_SLEEPING) {
                b.parkPending = true;
                b.restingPairs.clear();
                b.restingSteps = 0;
                _toPark.push_back(&b);
            }
            continue;
        }
        b.moved = false;
        Vec3 p;
        Quat r;
        TransformPose(b, p, r);
        b.rb->transform().SetPositionAndRotation(p, r);
        _written.push_back(&b);
    }
    // Read back once all are written, so a body below another one settles on what the
    // transforms really hold.
    for (BodyEntry* b : _written) {
        Transform& t = b->rb->transform();
        b->pos = t.position();
        b->rot = t.rotation();
        b->matrix = t.localToWorldMatrix();
    }
}

void BulletWorld::UpdateParking() {
    for (BodyEntry* b : _unparked)
        if (--b->restingSteps <= 0) b->restingPairs.clear();
    std::erase_if(_unparked, [](const BodyEntry* b) { return b->restingSteps <= 0; });

    for (BodyEntry* b : _toPark) {
        if (b->parkPending && b->inWorld && !b->parked && !b->rb->_kinematic && !b->childSolids &&
            b->body->getActivationState() == ISLAND_SLEEPING)
            Park(*b);
        b->parkPending = false;
    }
    _toPark.clear();
}

bool BulletWorld::WasResting(const btCollisionObject* obj, std::uint64_t key) const {
    if (obj->getUserIndex() != kBodyTag) return false;
    const auto* b = static_cast<const BodyEntry*>(obj->getUserPointer());
    if (b->restingSteps <= 0) return false;
    return std::find(b->restingPairs.begin(), b->restingPairs.end(), key) != b->restingPairs.end();
}

Collider* BulletWorld::ColliderOf(const btCollisionObject* obj, int childIndex) const {
    if (!obj) return nullptr;
    if (obj->getUserIndex() == kColliderTag) return static_cast<ColliderEntry*>(obj->getUserPointer())->collider;
    if (obj->getUserIndex() == kBodyTag) {
        const auto* b = static_cast<const BodyEntry*>(obj->getUserPointer());
        if (b->solids.empty()) return nullptr;
        const int n = static_cast<int>(b->solids.size());
        return b->solids[static_cast<std::size_t>(n > 1 && childIndex >= 0 && childIndex < n ? childIndex : 0)]
            ->collider;
    }
    return nullptr;
}

namespace {
Vec3 VelocityBefore(const btCollisionObject* obj) {
    if (obj->getUserIndex() != kBodyTag) return {};
    const auto* b = static_cast<const BodyEntry*>(obj->getUserPointer());
    if (b->rb->isKinematic()) return FromBt(b->body->getLinearVelocity());
    return b->preVelocity;
}
} // namespace

void BulletWorld::CollectContacts() {
    _events.clear();
    const int n = _dispatcher->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = _dispatcher->getManifoldByIndexInternal(i);
        std::uint8_t& touching = _dispatcher->touching(i);
        const int points = m->getNumContacts();
        if (points == 0) {
            touching = 0;
            continue;
        }
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        if (touching) {
            // A body about to be parked remembers what it rests on.
            if (!_toPark.empty())
                for (const btCollisionObject* o : {o0, o1})
                    if (o->getUserIndex() == kBodyTag)
                        if (auto* b = static_cast<BodyEntry*>(o->getUserPointer()); b->parkPending) {
                            Collider* ca = ColliderOf(o0, m->getContactPoint(0).m_index0);
                            Collider* cb = ColliderOf(o1, m->getContactPoint(0).m_index1);
                            if (ca && cb) b->restingPairs.push_back(PairKey(ca, cb));
                        }
            continue;
        }
        // Nothing starts touching between two sleeping bodies.
        if (!o0->isActive() && !o1->isActive()) continue;
        if (!o0->hasContactResponse() || !o1->hasContactResponse()) continue;
        int best = -1;
        float bestDistance = kContactOffset;
        for (int j = 0; j < points; ++j) {
            float d = m->getContactPoint(j).getDistance();
            if (d <= bestDistance) {
                bestDistance = d;
                best = j;
            }
        }
        if (best < 0) continue;  // near, not yet touching
        touching = 1;
        const btManifoldPoint& pt = m->getContactPoint(best);
        Collider* ca = ColliderOf(o0, pt.m_index0);
        Collider* cb = ColliderOf(o1, pt.m_index1);
        if (!ca || !cb) continue;
        if (!_unparked.empty()) {
            const std::uint64_t key = PairKey(ca, cb);
            if (WasResting(o0, key) || WasResting(o1, key)) continue;
        }
        ContactEvent ev;
        ev.point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
        ev.normal = FromBt(pt.m_normalWorldOnB).normalized();
        ev.relativeVelocity = VelocityBefore(o1) - VelocityBefore(o0);
        if (ca->instanceId() > cb->instanceId()) {
            std::swap(ca, cb);
            ev.normal = -ev.normal;
            ev.relativeVelocity = -ev.relativeVelocity;
        }
        ev.a = ca;
        ev.b = cb;
        ev.keyA = ca->instanceId();
        ev.keyB = cb->instanceId();
        _events.push_back(std::move(ev));
    }
    std::sort(_events.begin(), _events.end(), [](const ContactEvent& x, const ContactEvent& y) {
        return x.keyA != y.keyA ? x.keyA < y.keyA : x.keyB < y.keyB;
    });
}

void BulletWorld::DispatchContacts() {
    if (_events.empty()) return;
    if (_dispatchDepth > 0) {
        // Stepped again from inside a hook: the outer list is still being walked.
        std::vector<ContactEvent> events;
        events.swap(_events);
        DeliverAll(events);
        return;
    }
    ++_dispatchDepth;
    _delivering.swap(_events);
    DeliverAll(_delivering);
    _delivering.clear();
    --_dispatchDepth;
}

void BulletWorld::DeliverAll(std::vector<ContactEvent>& events) {
    for (ContactEvent& ev : events) {
        // An earlier hook may have switched either side off or destroyed it.
        Collider* a = ev.a.get();
        Collider* b = ev.b.get();
        if (!a || !b || !a->_entry || !b->_entry) continue;
        Deliver(*a, *b, ev.point, ev.normal, ev.relativeVelocity);
        a = ev.a.get();
        b = ev.b.get();
        if (!a || !b || !b->_entry) continue;
        Deliver(*b, *a, ev.point, -ev.normal, -ev.relativeVelocity);
    }
}

void BulletWorld::Deliver(Collider& self, Collider& other, Vec3 point, Vec3 normal, Vec3 relVel) {
    Collision col;
    col.collider = &other;
    col.gameObject = &other.gameObject();
    col.rigidbody = other.attachedRigidbody();
    col.thisCollider = &self;
    col.point = point;
    col.normal = normal;
    col.relativeVelocity = relVel;

    // The collider's own object, and the body's object when the collider sits below it.
    GameObject* targets[2] = {&self.gameObject(), nullptr};
    if (Rigidbody* rb = self.attachedRigidbody(); rb && &rb->gameObject() != targets[0]) targets[1] = &rb->gameObject();
    for (GameObject* go : targets) {
        if (!go) continue;
        // The components as they are before any hook runs (a hook may add or destroy some),
        // on a shared stack: a hook may step the world and deliver again on top of it.
        const std::size_t base = _receivers.size();
        for (auto& c : go->components()) _receivers.emplace_back(c.get());
        const std::size_t end = _receivers.size();
        for (std::size_t i = base; i < end; ++i)
            if (Component* c = _receivers[i].get(); c && c->isActiveAndEnabled()) c->OnCollisionEnter(col);
        _receivers.resize(base);
    }
}

// --- Queries ---------------------------------------------------------------------------

namespace {

bool Admits(const btBroadphaseProxy* proxy, LayerSet mask, QueryTriggers triggers) {
    if ((static_cast<std::uint32_t>(proxy->m_collisionFilterGroup) & mask.bits) == 0) return false;
    const auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return triggers == QueryTriggers::Collide || obj->hasContactResponse();
}

bool ByCreation(const Collider* a, const Collider* b) { return a->instanceId() < b->instanceId(); }

} // namespace

void BulletWorld::Overlap(const btConvexShape& shape, const btTransform& pose, LayerSet mask, QueryTriggers triggers,
                          std::vector<Collider*>& out) {
    out.clear();
    Sync(false);
    btCollisionObject probe;
    probe.setCollisionShape(const_cast<btConvexShape*>(&shape));
    probe.setWorldTransform(pose);

    struct Callback : btCollisionWorld::ContactResultCallback {
        const BulletWorld* world;
        const btCollisionObject* probe;
        LayerSet mask;
        QueryTriggers triggers;
        std::vector<Collider*>* out;
        bool needsCollision(btBroadphaseProxy* proxy) const override { return Admits(proxy, mask, triggers); }
        btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* w0, int, int index0,
                                 const btCollisionObjectWrapper* w1, int, int index1) override {
            const bool probeFirst = w0->getCollisionObject() == probe;
            const btCollisionObject* other = probeFirst ? w1->getCollisionObject() : w0->getCollisionObject();
            Collider* c = world->ColliderOf(other, probeFirst ? index1 : index0);
            if (c && mask.Contains(c->gameObject().layer())) out->push_back(c);
            return 0.f;
        }
    } cb;
    cb.world = this;
    cb.probe = &probe;
    cb.mask = mask;
    cb.triggers = triggers;
    cb.out = &out;
    _world->contactTest(&probe, cb);
    if (!_parked.empty()) _parking->contactTest(&probe, cb);
    std::sort(out.begin(), out.end(), ByCreation);
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

namespace {

struct RayCallback : btCollisionWorld::RayResultCallback {
    const BulletWorld* world;
    LayerSet mask;
    QueryTriggers triggers;
    bool all;
    struct Hit {
        Collider* collider;
        float fraction;
        btVector3 normal;
    };
    std::vector<Hit> hits;

    RayCallback(const BulletWorld* world, LayerSet mask, QueryTriggers triggers, bool all)
        : world(world), mask(mask), triggers(triggers), all(all) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return Admits(proxy, mask, triggers); }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = world->ColliderOf(r.m_collisionObject, child);
        if (!c || !mask.Contains(c->gameObject().layer())) return m_closestHitFraction;
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        m_collisionObject = r.m_collisionObject;
        if (all) {
            hits.push_back({c, r.m_hitFraction, n});
            return m_closestHitFraction;  // keep going
        }
        hits.assign(1, {c, r.m_hitFraction, n});
        m_closestHitFraction = r.m_hitFraction;
        return r.m_hitFraction;
    }
};

RaycastHit HitOf(const RayCallback::Hit& h, Vec3 origin, Vec3 dir, float length) {
    RaycastHit hit;
    hit.collider = h.collider;
    hit.rigidbody = h.collider->attachedRigidbody();
    hit.distance = h.fraction * length;
    hit.point = origin + dir * hit.distance;
    hit.normal = FromBt(h.normal).normalized();
    return hit;
}

} // namespace

void BulletWorld::TraceRay(Vec3 origin, Vec3 dir, float length, btCollisionWorld::RayResultCallback& cb) {
    Sync(false);
    const btVector3 from = ToBt(origin), to = ToBt(origin + dir * length);
    _world->rayTest(from, to, cb);
    if (!_parked.empty()) _parking->rayTest(from, to, cb);
}

std::vector<RaycastHit> BulletWorld::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, LayerSet mask,
                                                QueryTriggers triggers) {
    std::vector<RaycastHit> out;
    const Vec3 dir = direction.normalized();
    if (dir.sqrMagnitude() == 0.f || !(maxDistance > 0.f)) return out;
    const float length = std::min(maxDistance, kMaxRayLength);
    RayCallback cb(this, mask, triggers, true);
    TraceRay(origin, dir, length, cb);
    std::sort(cb.hits.begin(), cb.hits.end(), [](const RayCallback::Hit& a, const RayCallback::Hit& b) {
        if (a.fraction != b.fraction) return a.fraction < b.fraction;
        return a.collider->instanceId() < b.collider->instanceId();
    });
    for (auto& h : cb.hits) {
        bool seen = false;
        for (auto& o : out) seen = seen || o.collider == h.collider;
        if (seen) continue;
        out.push_back(HitOf(h, origin, dir, length));
    }
    return out;
}

bool BulletWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance, LayerSet mask, QueryTriggers triggers,
                          RaycastHit& hit) {
    const Vec3 dir = direction.normalized();
    if (dir.sqrMagnitude() == 0.f || !(maxDistance > 0.f)) return false;
    const float length = std::min(maxDistance, kMaxRayLength);
    RayCallback cb(this, mask, triggers, false);
    TraceRay(origin, dir, length, cb);
    if (cb.hits.empty()) return false;
    hit = HitOf(cb.hits.front(), origin, dir, length);
    return true;
}

} // namespace meadow
