/*
 * Local position, rotation and scale are what is stored; the world matrix, rotation and scale are
 * a cache built from them on demand. Local setters write a value and mark the transform and its
 * subtree dirty, and world getters go through Refresh, which pulls the parent's world values first
 * and so works its way up the chain. World setters convert their argument into the parent's space
 * and store it as a local value. SetParent changes the tree links, optionally re-derives the local
 * pose, and then tells the owning object.
 */
#include "engine/scene/Transform.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/scene/GameObject.h"

namespace meadow {

Transform::Transform(GameObject& owner) : _owner(&owner) { ShareToken(owner.lifeToken()); }

Transform::~Transform() {
    // Children are not deleted with their parent, so their back pointers are cleared before this
    // one goes away.
    for (Transform* c : _children) c->_parent = nullptr;
    DetachFromParent();
}

void Transform::MarkDirty() {
    // A clean transform always has a clean parent, so a dirty one's subtree is dirty already.
    if (_dirty) return;
    _dirty = true;
    for (Transform* c : _children) c->MarkDirty();
}

void Transform::Refresh() const {
    if (!_dirty) return;
    // Scale applies first, then rotation, then translation: a local point at x = 1 with scale 2
    // and position x = 5 lands at x = 7.
    glm::mat4 local = glm::translate(glm::mat4(1.f), glm::vec3(_localPosition)) *
                      glm::mat4_cast(glm::quat(_localRotation)) * glm::scale(glm::mat4(1.f), glm::vec3(_localScale));
    if (_parent) {
        _world = _parent->localToWorldMatrix() * local;
        _worldRotation = (_parent->rotation() * _localRotation).normalized();
        // Multiplied per axis, so a parent scale of (2, 1, 1) over a local (3, 1, 1) gives (6, 1,
        // 1).
        _worldScale = Vec3::Scale(_parent->lossyScale(), _localScale);
    } else {
        _world = local;
        _worldRotation = _localRotation;
        _worldScale = _localScale;
    }
    // The parent was refreshed by the getters above, so clean never sits below dirty. MarkDirty's
    // early return depends on that.
    _dirty = false;
}

void Transform::SetLocalPosition(Vec3 p) {
    _localPosition = p;
    MarkDirty();
}
void Transform::SetLocalRotation(Quat q) {
    _localRotation = q.normalized();
    MarkDirty();
}
void Transform::SetLocalScale(Vec3 s) {
    _localScale = s;
    MarkDirty();
}

Vec3 Transform::position() const {
    Refresh();
    return Vec3(_world[3].x, _world[3].y, _world[3].z);
}
Quat Transform::rotation() const {
    Refresh();
    return _worldRotation;
}
Vec3 Transform::lossyScale() const {
    Refresh();
    return _worldScale;
}
const glm::mat4& Transform::localToWorldMatrix() const {
    Refresh();
    return _world;
}
glm::mat4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

Vec3 Transform::TransformPoint(Vec3 local) const {
    glm::vec4 p = localToWorldMatrix() * glm::vec4(glm::vec3(local), 1.f);
    return Vec3(p.x, p.y, p.z);
}
Vec3 Transform::InverseTransformPoint(Vec3 world) const {
    glm::vec4 p = worldToLocalMatrix() * glm::vec4(glm::vec3(world), 1.f);
    return Vec3(p.x, p.y, p.z);
}

void Transform::SetPosition(Vec3 p) {
    if (_parent) {
        // Undoes the parent's matrix: under an unrotated parent at x = 5 with scale 2, world x = 7
        // is stored as 1.
        glm::vec4 l = glm::inverse(_parent->localToWorldMatrix()) * glm::vec4(glm::vec3(p), 1.f);
        _localPosition = Vec3(l.x, l.y, l.z);
    } else {
        _localPosition = p;
    }
    MarkDirty();
}
void Transform::SetRotation(Quat q) {
    // World rotation is parent times local, so the parent's inverse goes on the left to leave the
    // local part.
    _localRotation = _parent ? (Quat::Inverse(_parent->rotation()) * q).normalized() : q.normalized();
    MarkDirty();
}
void Transform::SetPositionAndRotation(Vec3 p, Quat q) {
    SetPosition(p);
    SetRotation(q);
}
void Transform::SetForward(Vec3 direction) {
    if (direction.normalized().sqrMagnitude() == 0.f) return;
    SetRotation(Quat::LookRotation(direction));
}

void Transform::SetUp(Vec3 direction) {
    if (direction.normalized().sqrMagnitude() == 0.f) return;
    SetRotation(Quat::FromToRotation(Vec3::up(), direction));
}

// A local delta is only rotated, not scaled, so the distance moved in the world does not depend on
// the object's scale.
void Transform::Translate(Vec3 delta, bool local) { SetPosition(position() + (local ? rotation() * delta : delta)); }

void Transform::Rotate(Vec3 eulerDeg, bool local) {
    Quat r = Quat::Euler(eulerDeg);
    // Multiplying on the right turns about the object's own axes. The world case multiplies on the
    // left of the world rotation and lets SetRotation take the parent's part out.
    if (local)
        SetLocalRotation(_localRotation * r);
    else
        SetRotation(r * rotation());
}
void Transform::Rotate(Vec3 axis, float degrees, bool local) {
    Quat r = Quat::AngleAxis(degrees, axis);
    if (local)
        SetLocalRotation(_localRotation * r);
    else
        SetRotation(r * rotation());
}
void Transform::LookAt(Vec3 worldPoint, Vec3 worldUp) {
    Vec3 d = worldPoint - position();
    if (d.normalized().sqrMagnitude() == 0.f) return;
    SetRotation(Quat::LookRotation(d, worldUp));
}

void Transform::DetachFromParent() {
    if (!_parent) return;
    auto& s = _parent->_children;
    // Looked for from the end: a subtree is taken apart last child first.
    const auto it = std::find(s.rbegin(), s.rend(), this);
    // A reverse iterator's base is one place past its element, so it is advanced once before
    // converting. For the last child that turns end() into the last element. Erasing keeps the
    // siblings' order.
    if (it != s.rend()) s.erase(std::next(it).base());
    _parent = nullptr;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == _parent) return;
    // Refuse cycles: a transform cannot become a child of its own descendant.
    if (newParent && (newParent == this || newParent->IsChildOf(this))) return;
    // World pose and active state are read before the links change, since both can depend on the
    // old parent.
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    bool wasActive = _owner->activeInHierarchy();
    DetachFromParent();
    _parent = newParent;
    if (newParent) newParent->_children.push_back(this);
    if (worldPositionStays) {
        if (newParent) {
            glm::vec4 l = glm::inverse(newParent->localToWorldMatrix()) * glm::vec4(glm::vec3(wp), 1.f);
            _localPosition = Vec3(l.x, l.y, l.z);
            _localRotation = (Quat::Inverse(newParent->rotation()) * wr).normalized();
            Vec3 ps = newParent->lossyScale();
            // Divides the parent's scale out per axis: world 6 under a parent of 2 becomes 3. An
            // axis where the parent is 0 gets 0 instead of a division by zero.
            _localScale = Vec3(ps.x != 0.f ? ws.x / ps.x : 0.f, ps.y != 0.f ? ws.y / ps.y : 0.f,
                               ps.z != 0.f ? ws.z / ps.z : 0.f);
        } else {
            _localPosition = wp;
            _localRotation = wr;
            _localScale = ws;
        }
    }
    _dirty = false;  // force the full propagation below
    MarkDirty();
    // Comes last, so the owner sees the new parent and pose, together with the active state from
    // before the move.
    _owner->OnParentChanged(wasActive);
}

Transform* Transform::GetChild(int i) const {
    if (i < 0 || i >= childCount()) return nullptr;
    return _children[static_cast<std::size_t>(i)];
}

Transform* Transform::Find(const std::string& childName) const {
    // Looks at direct children only; with duplicate names the first in child order wins.
    for (Transform* c : _children)
        if (c->gameObject().name == childName) return c;
    return nullptr;
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->_parent) t = t->_parent;
    return t;
}

bool Transform::IsChildOf(const Transform* other) const {
    // The walk starts at the transform itself, so it counts as its own child, and a null argument
    // gives false.
    for (const Transform* t = this; t; t = t->_parent)
        if (t == other) return true;
    return false;
}

int Transform::GetSiblingIndex() const {
    // Roots answer 0 here, whatever their place in the scene's root list.
    if (!_parent) return 0;
    auto& s = _parent->_children;
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

} // namespace meadow
