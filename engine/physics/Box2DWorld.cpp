/*
 * Keeps a Box2D world matched to the scene's transforms and reports trigger overlaps to
 * components. Registered colliders wait in a queue until Sync hangs their fixture on the nearest
 * registered Rigidbody2D at or above them, or on a static body of their own. Step then runs in a
 * fixed order: Sync pushes transform changes in, Box2D steps, WriteBack copies poses out, and the
 * sensor pairs found are compared with the previous step's to deliver enters and exits. Overlap
 * queries run Sync as well, but leave pending moves for the next step. Entries are owned here,
 * while components hold a raw pointer back that is cleared on removal.
 */
#include "engine/physics/Box2DWorld.h"

#include <algorithm>
#include <cmath>

#include "engine/core/PortableMath.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/physics/SwapRemove.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace meadow {

using detail::Body2DEntry;
using detail::Collider2DEntry;

namespace {

constexpr float kFriction = 0.4f;
// Floor for half sizes and radii, so a collider scaled to zero still gives Box2D a shape with some
// extent: a half height of 0 becomes 0.0001.
constexpr float kMinSize = 1e-4f;
constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;

// Exact on purpose: the poses kept in the entries are read back from the transforms, so an
// untouched transform compares equal and the smallest edit counts as a change.
bool Same(Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool Same(Quat a, Quat b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }
Vec2 XY(Vec3 v) { return {v.x, v.y}; }
b2Vec2 ToB2(Vec2 v) { return {v.x, v.y}; }

// Relies on CreateFixture having stored the Collider2D's address in the fixture's user data.
Collider2D* ColliderOf(b2Fixture* f) { return reinterpret_cast<Collider2D*>(f->GetUserData().pointer); }

b2BodyType TypeOf(RigidbodyType2D t) {
    switch (t) {
        case RigidbodyType2D::Dynamic:
            return b2_dynamicBody;
        case RigidbodyType2D::Kinematic:
            return b2_kinematicBody;
        case RigidbodyType2D::Static:
            return b2_staticBody;
    }
    return b2_dynamicBody;
}

} // namespace

float Box2DWorld::AngleOf(Quat q) {
    // The turn about z of the object's x axis, whatever else the rotation holds.
    Vec3 x = q * Vec3::right();
    // An axis pointing straight along z has no direction in the plane, so it counts as unturned.
    // An axis at (0, 1, 0) gives a quarter turn.
    if (x.x == 0.f && x.y == 0.f) return 0.f;
    return portable::Atan2(x.y, x.x);
}

// Replaces Box2D's default filter, so category and mask bits on fixtures have no effect here and
// the scene's layer table decides. Box2D keeps the answer with the contact until Refilter is
// called, which is why the sync methods watch for layer changes.
bool Box2DWorld::Filter::ShouldCollide(b2Fixture* a, b2Fixture* b) {
    Collider2D* ca = ColliderOf(a);
    Collider2D* cb = ColliderOf(b);
    if (!ca || !cb) return true;
    return _scene.LayersCollide(ca->gameObject().layer(), cb->gameObject().layer());
}

Box2DWorld::Box2DWorld(Scene& scene) : _scene(scene), _filter(scene) {
    _world = std::make_unique<b2World>(b2Vec2(0.f, -9.81f));
    // The world keeps this raw pointer. _filter is declared before _world, so it is destroyed
    // after it.
    _world->SetContactFilter(&_filter);
}

Box2DWorld::~Box2DWorld() {
    // A component that outlives the world must not keep a pointer to an entry that is about to be
    // freed.
    for (auto& b : _bodies) {
        b->rb->_entry = nullptr;
        b->rb->_world = nullptr;
    }
    for (auto& c : _colliders) {
        c->collider->_entry = nullptr;
        c->collider->_world = nullptr;
    }
    // b2World frees its bodies and fixtures with it.
}

Vec2 Box2DWorld::gravity() const {
    b2Vec2 g = _world->GetGravity();
    return {g.x, g.y};
}

void Box2DWorld::SetGravity(Vec2 g) {
    _world->SetGravity(ToB2(g));
    // Box2D does not wake bodies when gravity changes; a sleeping one would ignore the new value
    // until something touched it.
    for (auto& b : _bodies) b->body->SetAwake(true);
}

// --- Components ------------------------------------------------------------------------

void Box2DWorld::AddCollider(Collider2D& c) {
    if (c._entry) return;
    auto e = std::make_unique<Collider2DEntry>();
    e->collider = &c;
    e->slot = _colliders.size();
    c._entry = e.get();
    // No fixture yet: the owner is looked up at the next Sync, when bodies added after this
    // collider are registered too.
    _unresolved.push_back(e.get());
    _colliders.push_back(std::move(e));
}

void Box2DWorld::RemoveCollider(Collider2D& c, bool endTriggers) {
    Collider2DEntry* e = c._entry;
    if (!e) return;
    // Taken now because Unresolve clears e->body, and the exits sent below still have to reach
    // this body's object.
    Rigidbody2D* body = e->body ? e->body->rb : nullptr;
    Unresolve(*e);
    // The entry is freed on the next line, so no queue may still hold it.
    std::erase(_unresolved, e);
    detail::SwapRemove(_colliders, e->slot, &Collider2DEntry::slot);
    c._entry = nullptr;
    // Last, because it runs hooks: by now the collider is fully out, and a hook that removes it
    // again returns at the null entry.
    EndTriggers(c, body, endTriggers);
}

void Box2DWorld::ColliderChanged(Collider2D& c) {
    Collider2DEntry* e = c._entry;
    if (!e) return;
    // A collider on its own static body is rebuilt by SyncCollider when it sees this flag; one on
    // a Rigidbody2D has the body's whole fixture set rebuilt instead.
    e->shapeDirty = true;
    if (e->body) MarkDirty(*e->body);
}

Rigidbody2D* Box2DWorld::BodyOf(const Collider2D& c) const {
    // Starts at the collider's own object and climbs, so the nearest body wins. Bodies without an
    // entry, or registered in another world, are passed over.
    for (const Transform* t = &c.transform(); t; t = t->parent())
        for (auto& comp : t->gameObject().components())
            if (auto* rb = dynamic_cast<Rigidbody2D*>(comp.get()); rb && rb->_entry && rb->_world == c._world)
                return rb;
    return nullptr;
}

void Box2DWorld::MarkDirty(Body2DEntry& b) {
    // The flag keeps a body from being queued twice.
    if (b.fixturesDirty) return;
    b.fixturesDirty = true;
    _dirtyBodies.push_back(&b);
}

// The offset and angle are in the body's frame, with the offset already scaled. The scale passed
// in is remembered so the sync methods can tell when it no longer fits.
void Box2DWorld::CreateFixture(Collider2DEntry& e, b2Body& body, Vec2 offset, float angle, Vec2 scale) {
    Collider2D& c = *e.collider;
    e.built = c.WorldShape(scale);
    e.builtScale = scale;
    e.shapeDirty = false;
    b2FixtureDef def;
    // Density sets how the mass is spread, not its amount: on a dynamic body ApplyMass rescales
    // the total to the component's mass.
    def.density = 1.f;
    def.friction = kFriction;
    def.isSensor = c.isTrigger();
    def.userData.pointer = reinterpret_cast<uintptr_t>(&c);
    b2PolygonShape box;
    b2CircleShape circle;
    if (e.built.kind == Collider2D::Shape::Kind::Box) {
        box.SetAsBox(std::max(e.built.halfSize.x, kMinSize), std::max(e.built.halfSize.y, kMinSize), ToB2(offset),
                     angle);
        // Points at a local, which is enough because Box2D copies the shape inside CreateFixture.
        def.shape = &box;
    } else {
        circle.m_p = ToB2(offset);
        circle.m_radius = std::max(e.built.radius, kMinSize);
        def.shape = &circle;
    }
    e.fixture = body.CreateFixture(&def);
    e.layer = c.gameObject().layer();
    if (def.isSensor) ++_sensorCount;
}

void Box2DWorld::DestroyFixture(Collider2DEntry& e) {
    if (!e.fixture) return;
    // Asks the fixture and not the collider: isTrigger may have changed since the fixture was
    // built, and the count must drop by what was added.
    if (e.fixture->IsSensor()) --_sensorCount;
    e.fixture->GetBody()->DestroyFixture(e.fixture);
    e.fixture = nullptr;
}

void Box2DWorld::Resolve(Collider2DEntry& e) {
    Collider2D& c = *e.collider;
    e.unresolved = false;
    if (Rigidbody2D* rb = BodyOf(c)) {
        Body2DEntry& b = *rb->_entry;
        e.body = &b;
        b.fixtures.push_back(&e);
        // The fixture itself is made by RebuildFixtures, which Sync runs after all colliders are
        // resolved, so a body gaining several colliders is rebuilt once.
        MarkDirty(b);
        return;
    }
    Transform& t = c.transform();
    e.pos = t.position();
    e.rot = t.rotation();
    b2BodyDef def;
    def.type = b2_staticBody;
    def.position = ToB2(XY(e.pos));
    def.angle = AngleOf(e.rot);
    e.ownBody = _world->CreateBody(&def);
    Vec3 s = t.lossyScale();
    Vec2 scale(s.x, s.y);
    // The body carries the position and the rotation, so the fixture needs no angle and just the
    // scaled offset: offset (1, 0) at scale 2 sits at (2, 0).
    CreateFixture(e, *e.ownBody, Vec2(c.offset().x * scale.x, c.offset().y * scale.y), 0.f, scale);
}

// Detaches the collider from either kind of body. It leaves the unresolved flag and the queue to
// the caller, which either requeues the entry or frees it.
void Box2DWorld::Unresolve(Collider2DEntry& e) {
    if (e.body) {
        DestroyFixture(e);
        std::erase(e.body->fixtures, &e);
        MarkDirty(*e.body);
        e.body = nullptr;
    }
    if (e.ownBody) {
        // DestroyBody frees the fixture without passing through DestroyFixture, so the sensor
        // count is settled here first.
        if (e.fixture && e.fixture->IsSensor()) --_sensorCount;
        _world->DestroyBody(e.ownBody);  // takes its fixture along
        e.ownBody = nullptr;
        e.fixture = nullptr;
    }
}

void Box2DWorld::AddBody(Rigidbody2D& rb) {
    if (rb._entry) return;
    auto e = std::make_unique<Body2DEntry>();
    e->rb = &rb;
    e->slot = _bodies.size();
    Transform& t = rb.transform();
    e->pos = t.position();
    e->rot = t.rotation();
    e->scale = t.lossyScale();
    b2BodyDef def;
    def.type = TypeOf(rb._type);
    def.position = ToB2(XY(e->pos));
    def.angle = AngleOf(e->rot);
    // While a body is unregistered its velocities live in the component; RemoveBody stores them
    // there and this puts them back, in radians for Box2D.
    def.linearVelocity = ToB2(rb._velocity);
    def.angularVelocity = rb._angularVelocity * math::kDeg2Rad;
    e->body = _world->CreateBody(&def);
    Body2DEntry* raw = e.get();
    // Must be set before the loop below: BodyOf skips bodies without an entry and would not find
    // this one.
    rb._entry = raw;
    _bodies.push_back(std::move(e));
    ApplySettings(*raw);
    // A new entry starts out flagged dirty, which would make MarkDirty return without queueing it.
    raw->fixturesDirty = false;
    MarkDirty(*raw);

    std::vector<Collider2D*> below;
    rb.gameObject().GetComponentsInChildren<Collider2D>(below);
    for (Collider2D* c : below) {
        Collider2DEntry* ce = c->_entry;
        if (!ce || ce->unresolved || c->_world != rb._world || ce->body == raw) continue;
        // A collider below with a nearer body of its own stays where it is. The others leave their
        // old owner and are queued to resolve to this body.
        if (BodyOf(*c) != &rb) continue;
        Unresolve(*ce);
        ce->unresolved = true;
        _unresolved.push_back(ce);
    }
}

void Box2DWorld::RemoveBody(Rigidbody2D& rb) {
    Body2DEntry* e = rb._entry;
    if (!e) return;
    b2Vec2 v = e->body->GetLinearVelocity();
    rb._velocity = Vec2(v.x, v.y);
    rb._angularVelocity = e->body->GetAngularVelocity() * math::kRad2Deg;
    // The colliders stay registered and go back in the queue, so the next Sync gives them a body
    // further up or a static one of their own.
    for (Collider2DEntry* f : e->fixtures) {
        if (f->fixture && f->fixture->IsSensor()) --_sensorCount;
        f->fixture = nullptr;  // destroyed with the body below
        f->body = nullptr;
        f->unresolved = true;
        _unresolved.push_back(f);
    }
    _world->DestroyBody(e->body);
    // The entry is freed by SwapRemove below, so the dirty list must let go of it first.
    std::erase(_dirtyBodies, e);
    rb._entry = nullptr;
    detail::SwapRemove(_bodies, e->slot, &Body2DEntry::slot);
}

void Box2DWorld::ApplySettings(Body2DEntry& e) {
    Rigidbody2D& rb = *e.rb;
    b2Body& body = *e.body;
    if (body.GetType() != TypeOf(rb._type)) body.SetType(TypeOf(rb._type));
    body.SetGravityScale(rb._gravityScale);
    body.SetLinearDamping(rb._drag);
    body.SetAngularDamping(rb._angularDrag);
    body.SetFixedRotation(rb._freezeRotation);
    // Comes last because SetFixedRotation makes Box2D recompute the mass from the fixtures,
    // undoing an earlier ApplyMass.
    if (rb._type == RigidbodyType2D::Dynamic) ApplyMass(e);
}

void Box2DWorld::ApplyMass(Body2DEntry& e) {
    b2Body& body = *e.body;
    if (body.GetType() != b2_dynamicBody) return;
    // Starts again from the fixtures' density mass. A centred 1 by 2 box has mass 2 and inertia
    // about 0.83; with a component mass of 10 the ratio is 5 and the inertia becomes about 4.17.
    body.ResetMassData();
    b2MassData md;
    body.GetMassData(&md);
    // The fixtures give the shape of the mass; the component gives its amount.
    const float ratio = md.mass > 0.f ? e.rb->_mass / md.mass : 1.f;
    md.mass = e.rb->_mass;
    md.I *= ratio;
    body.SetMassData(&md);
}

void Box2DWorld::RebuildFixtures(Body2DEntry& b) {
    b.fixturesDirty = false;
    Transform& bt = b.rb->transform();
    const Vec3 bp = bt.position();
    const float bodyAngle = AngleOf(bt.rotation());
    b.scale = bt.lossyScale();
    for (Collider2DEntry* f : b.fixtures) {
        DestroyFixture(*f);
        Transform& ct = f->collider->transform();
        Vec3 s3 = ct.lossyScale();
        Vec2 scale(s3.x, s3.y);
        Vec2 off(f->collider->offset().x * scale.x, f->collider->offset().y * scale.y);
        float angle = 0.f;
        if (&ct != &bt) {
            // A collider on a child object: its offset in the body's frame.
            Vec3 centre = ct.TransformPoint(Vec3(f->collider->offset().x, f->collider->offset().y, 0.f));
            Vec2 d = XY(centre - bp);
            // Turns the world distance back by the body's angle. With the body turned 90 degrees
            // and the collider's centre 2 above it, d is (0, 2), the cosine 0 and the sine -1,
            // giving a local offset of (2, 0).
            float c = portable::Cos(-bodyAngle), s = portable::Sin(-bodyAngle);
            off = Vec2(c * d.x - s * d.y, s * d.x + c * d.y);
            angle = AngleOf(ct.rotation()) - bodyAngle;
            // Remembered so SyncBody can tell when the child has moved and the fixture needs
            // placing again.
            f->pos = ct.position();
            f->rot = ct.rotation();
        }
        CreateFixture(*f, *b.body, off, angle, scale);
    }
    // Adding and destroying fixtures makes Box2D recompute the mass from density, so the
    // component's mass is applied again at the end.
    ApplyMass(b);
}

// --- Stepping --------------------------------------------------------------------------

void Box2DWorld::Sync(bool forStep) {
    // Colliders before bodies: resolving one onto a body marks that body dirty, and the next block
    // then builds its fixture in the same call.
    if (!_unresolved.empty()) {
        std::vector<Collider2DEntry*> list;
        // The queue is emptied into a local list, so whatever is queued from here on waits in the
        // member for the next pass.
        list.swap(_unresolved);
        for (Collider2DEntry* e : list)
            if (e->unresolved) Resolve(*e);
    }
    if (!_dirtyBodies.empty()) {
        std::vector<Body2DEntry*> list;
        list.swap(_dirtyBodies);
        for (Body2DEntry* b : list)
            if (b->fixturesDirty) RebuildFixtures(*b);
    }
    for (auto& c : _colliders)
        if (c->ownBody) SyncCollider(*c);
    for (auto& b : _bodies) SyncBody(*b, forStep);
}

void Box2DWorld::SyncCollider(Collider2DEntry& e) {
    Collider2D& c = *e.collider;
    Transform& t = c.transform();
    const Vec3 s3 = t.lossyScale();
    const Vec2 scale(s3.x, s3.y);
    // The scale and offset are baked into the fixture, so a change to either needs a new one; a
    // plain move below just shifts the body.
    if (e.shapeDirty || scale.x != e.builtScale.x || scale.y != e.builtScale.y) {
        DestroyFixture(e);
        CreateFixture(e, *e.ownBody, Vec2(c.offset().x * scale.x, c.offset().y * scale.y), 0.f, scale);
    }
    const Vec3 p = t.position();
    const Quat r = t.rotation();
    if (!Same(p, e.pos) || !Same(r, e.rot)) {
        e.pos = p;
        e.rot = r;
        e.ownBody->SetTransform(ToB2(XY(p)), AngleOf(r));
        // Contacts between a static body and a sleeper are not updated: wake what it touched,
        // or a trigger moved off a sleeping body would never end the overlap.
        for (b2ContactEdge* ce = e.ownBody->GetContactList(); ce; ce = ce->next) ce->other->SetAwake(true);
    }
    if (c.gameObject().layer() != e.layer) {
        e.layer = c.gameObject().layer();
        // Makes Box2D ask the filter again about existing contacts and look for pairs the old
        // layer ruled out.
        e.fixture->Refilter();
    }
}

void Box2DWorld::SyncBody(Body2DEntry& b, bool forStep) {
    Rigidbody2D& rb = *b.rb;
    Transform& t = rb.transform();
    b2Body& body = *b.body;
    bool rebuild = !Same(t.lossyScale(), b.scale);
    for (Collider2DEntry* f : b.fixtures) {
        Transform& ct = f->collider->transform();
        // Child poses are compared in world space, so a child carried along by its body counts as
        // changed just like one moved on its own.
        if (&ct != &t && (!Same(ct.position(), f->pos) || !Same(ct.rotation(), f->rot))) rebuild = true;
        if (f->fixture && f->collider->gameObject().layer() != f->layer) {
            f->layer = f->collider->gameObject().layer();
            f->fixture->Refilter();
        }
    }
    const Vec3 p = t.position();
    const Quat r = t.rotation();
    // WriteBack records the pose it wrote, so a difference here means the transform was changed
    // from outside the simulation: the body is teleported and woken.
    if (!Same(p, b.pos) || !Same(r, b.rot)) {
        b.pos = p;
        b.rot = r;
        body.SetTransform(ToB2(XY(p)), AngleOf(r));
        body.SetAwake(true);
    }
    if (rebuild) RebuildFixtures(b);
    // A query's Sync leaves the move pending, so the body is still seen at its old place until the
    // step.
    if (forStep && b.movePending) {
        b.movePending = false;
        if (rb._type == RigidbodyType2D::Kinematic && _stepDt > 0.f) {
            // Sweep there within the step: the velocity that covers the distance.
            b2Vec2 d = ToB2(b.movePos) - body.GetPosition();
            // Moving 0.1 units in a 0.02 s step needs a velocity of 5. WriteBack puts the
            // component's own velocity back afterwards.
            body.SetLinearVelocity(b2Vec2(d.x / _stepDt, d.y / _stepDt));
            b.sweeping = true;
        } else {
            body.SetTransform(ToB2(b.movePos), body.GetAngle());
        }
        body.SetAwake(true);
        // Forces WriteBack to store the new pose even for a static body, which it would otherwise
        // skip.
        b.moved = true;
    }
}

void Box2DWorld::Step(float dt) {
    // Written as a negation so that a NaN is turned away along with zero and negative steps.
    if (!(dt > 0.f)) return;
    // Set before Sync, which divides by it to get the sweep velocity.
    _stepDt = dt;
    Sync(true);
    _world->Step(dt, kVelocityIterations, kPositionIterations);
    // Before the triggers are dispatched, so hooks read the transforms this step produced.
    WriteBack();
    CollectTriggers();
    DispatchTriggers();
}

void Box2DWorld::WriteBack() {
    for (auto& e : _bodies) {
        Body2DEntry& b = *e;
        b2Body& body = *b.body;
        if (b.sweeping) {
            body.SetLinearVelocity(ToB2(b.rb->_velocity));
            b.sweeping = false;
        }
        const bool write = b.moved || (body.GetType() != b2_staticBody && body.IsAwake());
        b.moved = false;
        if (!write) continue;
        Transform& t = b.rb->transform();
        const b2Vec2 p = body.GetPosition();
        // Box2D's angle keeps counting past a full turn while AngleOf wraps. A difference of 360
        // degrees is harmless, as turning by it gives the same rotation.
        const float turned = (body.GetAngle() - AngleOf(b.rot)) * math::kRad2Deg;
        // Turn about z only, keeping whatever tilt the object has.
        Quat r = turned != 0.f ? (Quat::AngleAxis(turned, Vec3::forward()) * b.rot).normalized() : b.rot;
        t.SetPositionAndRotation(Vec3(p.x, p.y, b.pos.z), r);
        // Read back rather than copied from the body: going through parent transforms can round
        // the values, and the next Sync compares exactly.
        b.pos = t.position();
        b.rot = t.rotation();
    }
}

// --- Trigger overlaps ------------------------------------------------------------------

namespace {
bool PairLess(std::uint32_t a1, std::uint32_t b1, std::uint32_t a2, std::uint32_t b2) {
    return a1 != a2 ? a1 < a2 : b1 < b2;
}
} // namespace

void Box2DWorld::CollectTriggers() {
    // Orders by the stored ids and not through the refs, so a pair still sorts after one of its
    // colliders is gone.
    auto less = [](const TriggerPair& x, const TriggerPair& y) { return PairLess(x.keyA, x.keyB, y.keyA, y.keyB); };
    _scratchTriggers.clear();
    // With no sensors the new list stays empty, and the walk below turns every remembered overlap
    // into an exit.
    if (_sensorCount > 0) {
        for (b2Contact* c = _world->GetContactList(); c; c = c->GetNext()) {
            // Box2D keeps a contact as soon as the bounding boxes overlap; the shapes themselves
            // may still be apart.
            if (!c->IsTouching()) continue;
            b2Fixture* fa = c->GetFixtureA();
            b2Fixture* fb = c->GetFixtureB();
            if (!fa->IsSensor() && !fb->IsSensor()) continue;
            Collider2D* a = ColliderOf(fa);
            Collider2D* b = ColliderOf(fb);
            if (!a || !b || a == b) continue;
            // Lower id first, so a pair looks the same whichever way round Box2D reports it.
            if (a->instanceId() > b->instanceId()) std::swap(a, b);
            _scratchTriggers.push_back({a, b, a->instanceId(), b->instanceId(), false});
        }
        std::sort(_scratchTriggers.begin(), _scratchTriggers.end(), less);
    }
    // Both lists are sorted: one walk finds the overlaps that ended and those that began.
    _triggerEvents.clear();
    const auto& was = _touchingTriggers;
    const auto& now = _scratchTriggers;
    std::size_t i = 0, j = 0;
    // With (1,2) and (1,5) before and (1,5) and (3,4) now, the walk gives an exit for (1,2),
    // passes over (1,5), and gives an enter for (3,4).
    while (i < was.size() || j < now.size()) {
        if (j == now.size() || (i < was.size() && less(was[i], now[j]))) {
            _triggerEvents.push_back(was[i++]);
            _triggerEvents.back().enter = false;
        } else if (i == was.size() || less(now[j], was[i])) {
            _triggerEvents.push_back(now[j++]);
            _triggerEvents.back().enter = true;
        } else {
            ++i;
            ++j;
        }
    }
    // Exits first, so a collider that moved from one trigger into another leaves before it enters.
    std::stable_partition(_triggerEvents.begin(), _triggerEvents.end(), [](const TriggerPair& e) { return !e.enter; });
    // The current pairs become the ones the next step compares with, and the old list's storage is
    // reused.
    _touchingTriggers.swap(_scratchTriggers);
}

void Box2DWorld::DispatchTriggers() {
    if (_triggerEvents.empty()) return;
    // Hooks may switch colliders off (EndTriggers looks at what is still pending here) but
    // nothing they do adds events before the next step.
    _dispatching.swap(_triggerEvents);
    // The index and the side are members because EndTriggers, called from inside a hook, uses them
    // to work out who has already heard of an overlap.
    for (_dispatchNext = 0; _dispatchNext < _dispatching.size(); ++_dispatchNext) {
        // Read the event afresh for each side: the first side's hooks may have cancelled it.
        const TriggerPair& ev = _dispatching[_dispatchNext];
        _dispatchSide = 0;
        if (ev.a && ev.b) DeliverTrigger(*ev.a.get(), *ev.b.get(), ev.enter, ev.a->attachedRigidbody());
        _dispatchSide = 1;
        if (ev.a && ev.b) DeliverTrigger(*ev.b.get(), *ev.a.get(), ev.enter, ev.b->attachedRigidbody());
    }
    _dispatching.clear();
    _dispatchNext = 0;
}

void Box2DWorld::EndTriggers(Collider2D& c, Rigidbody2D* body, bool deliver) {
    if (_touchingTriggers.empty()) return;
    const std::uint32_t id = c.instanceId();
    std::vector<TriggerPair> ended;
    // Taking the pairs out here keeps the next CollectTriggers from reporting the same exits
    // again.
    std::erase_if(_touchingTriggers, [&](const TriggerPair& p) {
        if (p.keyA != id && p.keyB != id) return false;
        ended.push_back(p);
        return true;
    });
    if (ended.empty()) return;
    // Enters of this step still being delivered: a side that never heard of the overlap does
    // not hear of its end either. The enter in hand has reached its first side only while
    // that side's hooks run, so only that side is told of the exit.
    for (std::size_t k = _dispatchNext; k < _dispatching.size(); ++k) {
        TriggerPair& ev = _dispatching[k];
        // Exits still pending are left to run: CollectTriggers has already dropped their pairs
        // from _touchingTriggers, so they are not among those ended here.
        if (!ev.enter || (ev.keyA != id && ev.keyB != id)) continue;
        const bool current = k == _dispatchNext;
        if (current && _dispatchSide == 1) continue;  // both sides told: a plain exit
        for (std::size_t e = 0; e < ended.size(); ++e) {
            if (ended[e].keyA != ev.keyA || ended[e].keyB != ev.keyB) continue;
            if (current)
                ended[e].firstOnly = true;
            else
                ended.erase(ended.begin() + static_cast<std::ptrdiff_t>(e));
            break;
        }
        // Empty refs cancel the enter: DispatchTriggers tests them before delivering to a side.
        ev.a = nullptr;
        ev.b = nullptr;
    }
    // Leaves only after the bookkeeping, so the overlaps are forgotten and pending enters
    // cancelled even when nobody is told.
    if (!deliver || _scene.tearingDown()) return;
    Ref<Rigidbody2D> bodyRef(body);
    for (TriggerPair& p : ended) {
        Collider2D* a = p.a.get();
        Collider2D* b = p.b.get();
        if (!a || !b) continue;
        Collider2D& other = a == &c ? *b : *a;
        // If c is side b of an enter that had reached just side a, the other collider is a: it
        // hears the exit and c does not.
        const bool toOther = !p.firstOnly || &other == a;
        const bool toSelf = !p.firstOnly || &c == a;
        if (toOther) DeliverTrigger(other, c, false, other.attachedRigidbody());
        // The first delivery may have destroyed either collider, so both refs are tested again.
        // The body comes from the caller because c has already been taken off it.
        if (toSelf && p.a && p.b) DeliverTrigger(c, other, false, bodyRef.get());
    }
}

void Box2DWorld::DeliverTrigger(Collider2D& self, Collider2D& other, bool enter, Rigidbody2D* selfBody) {
    GameObject* targets[2] = {&self.gameObject(), nullptr};
    // A collider on a child object reports to its body's object as well; when both are the same
    // object it is told once.
    if (selfBody && &selfBody->gameObject() != targets[0]) targets[1] = &selfBody->gameObject();
    Ref<Collider2D> otherRef(&other);
    Ref<GameObject> second(targets[1]);
    // One list per nesting level (a hook may end further overlaps, which delivers from inside
    // this one), kept between steps so a warm delivery allocates nothing.
    if (_hookDepth == _hookLists.size()) _hookLists.emplace_back();
    std::vector<Ref<Component>>& comps = _hookLists[_hookDepth++];
    for (int t = 0; t < 2; ++t) {
        GameObject* go = t == 0 ? targets[0] : second.get();
        if (!go) continue;
        comps.clear();
        // A snapshot, since hooks may add or remove components while the list is walked; the refs
        // show which ones are gone.
        for (auto& comp : go->components()) comps.emplace_back(comp.get());
        for (auto& ref : comps) {
            Component* comp = ref.get();
            // Checked just before the call, because an earlier hook may have destroyed or disabled
            // this component.
            if (!comp || !comp->isActiveAndEnabled()) continue;
            Collider2D* o = otherRef.get();
            if (!o) break;
            if (enter)
                comp->OnTriggerEnter2D(*o);
            else
                comp->OnTriggerExit2D(*o);
        }
    }
    comps.clear();
    --_hookDepth;
}

// --- Queries ---------------------------------------------------------------------------

void Box2DWorld::Overlap(const b2Shape& shape, const b2Transform& pose, LayerSet mask, std::vector<Collider2D*>& out) {
    out.clear();
    // Picks up transform edits made since the last step, so the query sees the scene as it stands.
    Sync(false);
    b2AABB box;
    shape.ComputeAABB(&box, pose, 0);
    struct Candidates : b2QueryCallback {
        std::vector<b2Fixture*> found;
        bool ReportFixture(b2Fixture* f) override {
            found.push_back(f);
            return true;
        }
    } cb;
    _world->QueryAABB(&cb, box);
    // Box2D's tree holds enlarged boxes, so the candidates are rough and each one that passes the
    // layer mask gets an exact shape test.
    for (b2Fixture* f : cb.found) {
        Collider2D* c = ColliderOf(f);
        if (!c || !mask.Contains(c->gameObject().layer())) continue;
        if (b2TestOverlap(&shape, 0, f->GetShape(), 0, pose, f->GetBody()->GetTransform())) out.push_back(c);
    }
    // Sorting by id makes the result independent of the tree's order and puts repeats side by side
    // for unique to drop.
    std::sort(out.begin(), out.end(),
              [](const Collider2D* a, const Collider2D* b) { return a->instanceId() < b->instanceId(); });
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

} // namespace meadow
