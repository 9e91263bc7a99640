/*
 * Owns a scene's tweens in reusable slots and steps them once per frame. Builders make a node and
 * pass it to Adopt, which stores it, queues it to run and returns a handle made of manager id,
 * slot and generation. PostUpdate advances the running list, has Compact drop nested and ended
 * nodes, then appends the tweens made meanwhile. Killing only marks a node, which leaves the
 * freeing to Compact. Freeing raises the slot's generation, so older handles resolve to nothing.
 */
#include "engine/tween/TweenManager.h"

#include <algorithm>
#include <utility>

#include "engine/scene/Transform.h"
#include "engine/time/Time.h"
#include "engine/tween/JumpNode.h"
#include "engine/tween/SequenceNode.h"
#include "engine/tween/ShakeNode.h"
#include "engine/tween/TweenNode.h"
#include "engine/tween/ValueNode.h"

namespace meadow {

namespace {
// Managers by id, so a handle that outlives its scene finds nothing rather than a dangling
// pointer. Ids are never reused; a scene adds one pointer.
std::vector<TweenManager*>& Registry() {
    // Being local to the function, the list is built on first use and does not depend on the order
    // in which globals are initialised.
    static std::vector<TweenManager*> managers;
    return managers;
}

// Shared by the getter and setter builders and most transform builders; a negative duration
// becomes 0.
template <class T>
std::unique_ptr<TweenNode> MakeValue(std::function<T()> getter, std::function<void(T)> setter, T end,
                                     float duration) {
    auto node = std::make_unique<ValueNode<T>>(std::move(getter), std::move(setter), end);
    node->duration = std::max(0.f, duration);
    return node;
}

// One axis of a transform's position; the other two are read afresh each step, so whatever
// else moves them keeps its say.
std::unique_ptr<TweenNode> MakeMoveAxis(Transform* tr, float Vec3::*axis, float end, float duration) {
    // The lambdas hold a raw pointer, so callers must also give the same transform to Adopt as the
    // target. That tie is what stops the tween once the object is destroyed.
    return MakeValue<float>([tr, axis] { return tr->position().*axis; },
                            [tr, axis](float v) {
                                Vec3 p = tr->position();
                                p.*axis = v;
                                tr->SetPosition(p);
                            },
                            end, duration);
}
} // namespace

TweenManager::TweenManager(Scene& scene) : SceneSystem(scene) {
    Registry().push_back(this);
    // The id is the registry index plus one, so the first manager gets 1 and 0 stays free to mean
    // an empty handle.
    _id = static_cast<std::uint32_t>(Registry().size());
}

// The entry is cleared rather than erased, because erasing would shift the index behind every
// later id.
TweenManager::~TweenManager() { Registry()[_id - 1] = nullptr; }

// Each part of the handle is checked before it is used as an index. A handle to slot 3 with
// generation 1 finds nothing once that slot has moved on to generation 2, even if a new tween
// lives there.
TweenNode* TweenManager::Resolve(std::uint32_t manager, std::uint32_t slot, std::uint32_t generation) {
    auto& reg = Registry();
    if (manager == 0 || manager > reg.size()) return nullptr;
    TweenManager* m = reg[manager - 1];
    if (!m || slot >= m->_slots.size()) return nullptr;
    Slot& s = m->_slots[slot];
    return s.generation == generation ? s.node.get() : nullptr;
}

Tween TweenManager::Adopt(std::unique_ptr<TweenNode> node, const Object* target) {
    std::uint32_t index;
    if (!_freeSlots.empty()) {
        // The most recently freed slot is reused first, already carrying its raised generation.
        index = _freeSlots.back();
        _freeSlots.pop_back();
    } else {
        index = static_cast<std::uint32_t>(_slots.size());
        _slots.emplace_back();
        // Freeing happens inside the frame; its list must never have to grow there.
        if (_freeSlots.capacity() < _slots.capacity()) _freeSlots.reserve(_slots.capacity());
    }
    node->slot = index;
    node->SetTarget(target);
    (_updating ? _incoming : _running).push_back(node.get());
    // Moving the unique_ptr does not move the node, so the raw pointer just queued stays valid,
    // also when _slots grows later.
    _slots[index].node = std::move(node);
    Tween handle;
    handle._manager = _id;
    handle._slot = index;
    handle._generation = _slots[index].generation;
    return handle;
}

void TweenManager::Free(TweenNode* node) {
    // Slots own the children and the sequence only points to them, so they are freed here, while
    // the sequence's item list still exists. Nested sequences are handled by the recursion.
    if (SequenceNode* seq = node->AsSequence()) seq->ForEachChild([this](TweenNode* child) { Free(child); });
    Slot& s = _slots[node->slot];
    // The index is copied out because the reset below destroys the node that holds it.
    const std::uint32_t index = node->slot;
    s.node.reset();
    // From here on, handles with the old generation no longer match.
    ++s.generation;
    _freeSlots.push_back(index);
}

void TweenManager::PostUpdate(float dt) {
    const double scaled = dt;
    const double unscaled = Time::unscaledDeltaTime();
    bool changed = false;
    _updating = true;
    for (std::size_t i = 0; i < _running.size(); ++i) {
        TweenNode* n = _running[i];
        if (n->parent) {
            changed = true;  // joined a sequence: the sequence drives it now
            continue;
        }
        // A false result only requests compaction; Compact decides for itself, from live(), which
        // nodes to free.
        if (!n->Advance(n->ignoreTimeScale ? unscaled : scaled)) changed = true;
    }
    _updating = false;
    if (changed) Compact();
    // New tweens wait in _incoming so that the loop above cannot reach them in the frame they were
    // made. Appending them keeps creation order.
    if (!_incoming.empty()) {
        _running.insert(_running.end(), _incoming.begin(), _incoming.end());
        _incoming.clear();
    }
}

// Closes the gaps in place and keeps the order: A, ended B, C becomes A, C.
void TweenManager::Compact() {
    std::size_t w = 0;
    for (std::size_t r = 0; r < _running.size(); ++r) {
        TweenNode* n = _running[r];
        // A nested node only leaves this list. Its sequence still points to it, so it is freed
        // together with the sequence.
        if (n->parent) continue;
        if (!n->live()) {
            Free(n);
            continue;
        }
        _running[w++] = n;
    }
    // Shrinking keeps the vector's capacity, so later appends can reuse it.
    _running.resize(w);
}

void TweenManager::Kill(TweenNode& node, bool complete) {
    // A node that has already ended is not completed a second time.
    if (!node.live()) return;
    // Completion has to come before the mark, while the node still counts as live.
    if (complete) node.Complete();
    node.killed = true;
}

int TweenManager::KillTweensOf(const Object* target, bool complete) {
    if (!target) return 0;
    // Tweens are matched by life token rather than by object address, which is how a transform and
    // its game object count as one target.
    const LifeToken* token = target->lifeToken();
    int count = 0;
    // Completion callbacks may make tweens; those are not visited.
    const std::size_t n = _slots.size();
    for (std::size_t i = 0; i < n; ++i) {
        // The slot is looked up again on each turn, because a completion callback may add tweens
        // and make _slots reallocate. The nodes themselves stay where they are.
        TweenNode* node = _slots[i].node.get();
        if (!node || !node->live() || node->target() != token) continue;
        Kill(*node, complete);
        ++count;
    }
    return count;
}

void TweenManager::KillAll(bool complete) {
    const std::size_t n = _slots.size();
    for (std::size_t i = 0; i < n; ++i) {
        TweenNode* node = _slots[i].node.get();
        // Children are passed over, since they are driven only by their sequence and stop with it.
        if (node && !node->parent) Kill(*node, complete);
    }
}

// Counts from the slots rather than from _running, so tweens still waiting in _incoming are
// included.
std::size_t TweenManager::activeCount() const {
    std::size_t count = 0;
    for (const Slot& s : _slots)
        if (s.node && !s.node->parent && s.node->live()) ++count;
    return count;
}

// --- Getter / setter builders -------------------------------------------------------------

Tween TweenManager::To(std::function<float()> getter, std::function<void(float)> setter, float end, float duration) {
    // No target is set here or in the other getter and setter builders. Whatever the functions
    // capture must outlive the tween, unless SetTarget ties it to an object afterwards.
    return Adopt(MakeValue<float>(std::move(getter), std::move(setter), end, duration), nullptr);
}
Tween TweenManager::To(std::function<Vec3()> getter, std::function<void(Vec3)> setter, Vec3 end, float duration) {
    return Adopt(MakeValue<Vec3>(std::move(getter), std::move(setter), end, duration), nullptr);
}
Tween TweenManager::To(std::function<Quat()> getter, std::function<void(Quat)> setter, Quat end, float duration) {
    return Adopt(MakeValue<Quat>(std::move(getter), std::move(setter), end, duration), nullptr);
}
Tween TweenManager::To(std::function<Rgba()> getter, std::function<void(Rgba)> setter, Rgba end, float duration) {
    return Adopt(MakeValue<Rgba>(std::move(getter), std::move(setter), end, duration), nullptr);
}

Tween TweenManager::Jump(std::function<Vec3()> getter, std::function<void(Vec3)> setter, Vec3 end, float power,
                         int jumps, float duration) {
    auto node = std::make_unique<JumpNode>(std::move(getter), std::move(setter), end, power, jumps);
    node->duration = std::max(0.f, duration);
    return Adopt(std::move(node), nullptr);
}

Tween TweenManager::Shake(std::function<Vec3()> getter, std::function<void(Vec3)> setter, float duration,
                          Vec3 strength, float vibrato, float randomness, bool fadeOut) {
    // The node's constructor sets the duration, holding it at 0 or above, and the linear ease, so
    // neither is set here.
    return Adopt(std::make_unique<ShakeNode>(std::move(getter), std::move(setter), duration, strength, vibrato,
                                             randomness, fadeOut),
                 nullptr);
}

// --- Transform builders -------------------------------------------------------------------

Tween TweenManager::Move(Transform& t, Vec3 end, float duration) {
    // Reads and writes the world position, so the path does not follow a moving parent.
    Transform* tr = &t;
    return Adopt(MakeValue<Vec3>([tr] { return tr->position(); }, [tr](Vec3 v) { tr->SetPosition(v); }, end,
                                 duration),
                 tr);
}

Tween TweenManager::MoveX(Transform& t, float x, float duration) {
    // The member pointer selects the axis, so one helper serves all three builders.
    return Adopt(MakeMoveAxis(&t, &Vec3::x, x, duration), &t);
}

Tween TweenManager::MoveY(Transform& t, float y, float duration) {
    return Adopt(MakeMoveAxis(&t, &Vec3::y, y, duration), &t);
}

Tween TweenManager::MoveZ(Transform& t, float z, float duration) {
    return Adopt(MakeMoveAxis(&t, &Vec3::z, z, duration), &t);
}

Tween TweenManager::LocalMove(Transform& t, Vec3 end, float duration) {
    // Works relative to the parent, so the object is still carried along while it tweens.
    Transform* tr = &t;
    return Adopt(MakeValue<Vec3>([tr] { return tr->localPosition(); }, [tr](Vec3 v) { tr->SetLocalPosition(v); },
                                 end, duration),
                 tr);
}

Tween TweenManager::Rotate(Transform& t, Quat end, float duration) {
    Transform* tr = &t;
    return Adopt(MakeValue<Quat>([tr] { return tr->rotation(); }, [tr](Quat q) { tr->SetRotation(q); }, end,
                                 duration),
                 tr);
}

Tween TweenManager::Rotate(Transform& t, Vec3 eulerDegrees, float duration) {
    // The angles become a single orientation, so whole turns are lost: 370 degrees about an axis
    // ends where 10 would, and 360 where 0 would.
    return Rotate(t, Quat::Euler(eulerDegrees), duration);
}

Tween TweenManager::LocalRotate(Transform& t, Quat end, float duration) {
    Transform* tr = &t;
    return Adopt(MakeValue<Quat>([tr] { return tr->localRotation(); }, [tr](Quat q) { tr->SetLocalRotation(q); },
                                 end, duration),
                 tr);
}

Tween TweenManager::Scale(Transform& t, Vec3 end, float duration) {
    Transform* tr = &t;
    return Adopt(MakeValue<Vec3>([tr] { return tr->localScale(); }, [tr](Vec3 v) { tr->SetLocalScale(v); }, end,
                                 duration),
                 tr);
}

// One number scales all axes alike: 2 becomes (2, 2, 2).
Tween TweenManager::Scale(Transform& t, float end, float duration) { return Scale(t, Vec3::one() * end, duration); }

Tween TweenManager::LookAt(Transform& t, Vec3 point, float duration, Vec3 up) {
    Transform* tr = &t;
    // The identity end is a placeholder; the real end rotation comes from endFromStart below.
    auto node = std::make_unique<ValueNode<Quat>>([tr] { return tr->rotation(); },
                                                  [tr](Quat q) { tr->SetRotation(q); }, Quat::identity());
    node->duration = std::max(0.f, duration);
    // Captures the point and not a direction, so the direction is taken from the transform's
    // position at the time of the call. From (0, 0, 0) to a point at (0, 0, 5) it is (0, 0, 5).
    node->endFromStart = [tr, point, up](Quat start) {
        Vec3 dir = point - tr->position();
        // A point at the object's own position gives no direction to face, so the start rotation
        // is kept.
        return dir.sqrMagnitude() > 0.f ? Quat::LookRotation(dir, up) : start;
    };
    return Adopt(std::move(node), tr);
}

Tween TweenManager::Jump(Transform& t, Vec3 end, float power, int jumps, float duration) {
    Transform* tr = &t;
    auto node = std::make_unique<JumpNode>([tr] { return tr->position(); }, [tr](Vec3 v) { tr->SetPosition(v); },
                                           end, power, jumps);
    node->duration = std::max(0.f, duration);
    return Adopt(std::move(node), tr);
}

Tween TweenManager::ShakePosition(Transform& t, float duration, float strength, float vibrato, float randomness,
                                  bool fadeOut) {
    // The same strength goes to each axis: 0.5 becomes (0.5, 0.5, 0.5).
    return ShakePosition(t, duration, Vec3::one() * strength, vibrato, randomness, fadeOut);
}

Tween TweenManager::ShakePosition(Transform& t, float duration, Vec3 strength, float vibrato, float randomness,
                                  bool fadeOut) {
    Transform* tr = &t;
    return Adopt(std::make_unique<ShakeNode>([tr] { return tr->localPosition(); },
                                             [tr](Vec3 v) { tr->SetLocalPosition(v); }, duration, strength, vibrato,
                                             randomness, fadeOut),
                 tr);
}

Tween TweenManager::ShakePositionTimes(Transform& t, float duration, Vec3 strength, int shakes, float randomness,
                                       bool fadeOut) {
    Transform* tr = &t;
    // The Count wrapper selects the constructor that takes a total. A bare 12 would convert to the
    // float vibrato and mean 12 per second, or 24 shakes over 2 seconds.
    return Adopt(std::make_unique<ShakeNode>([tr] { return tr->localPosition(); },
                                             [tr](Vec3 v) { tr->SetLocalPosition(v); }, duration, strength,
                                             ShakeNode::Count{shakes}, randomness, fadeOut),
                 tr);
}

Sequence TweenManager::CreateSequence() {
    // Adopt returns a plain Tween, so its three identifying fields are copied into a Sequence.
    // Both handles name the same node, and Sequence adds no data of its own.
    Tween t = Adopt(std::make_unique<SequenceNode>(), nullptr);
    Sequence s;
    s._manager = t._manager;
    s._slot = t._slot;
    s._generation = t._generation;
    return s;
}

} // namespace meadow
