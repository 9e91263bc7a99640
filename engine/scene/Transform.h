#pragma once
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/core/Math.h"
#include "engine/scene/Ref.h"

namespace meadow {

class GameObject;

// Position, rotation and scale of one game object, local to its parent. World values are
// derived on demand and cached until something above changes.
class Transform : public Object {
public:
    explicit Transform(GameObject& owner);
    ~Transform() override;

    GameObject& gameObject() const { return *_owner; }

    Vec3 localPosition() const { return _localPosition; }
    Quat localRotation() const { return _localRotation; }
    Vec3 localScale() const { return _localScale; }
    void SetLocalPosition(Vec3 p);
    void SetLocalRotation(Quat q);
    void SetLocalScale(Vec3 s);
    Vec3 localEulerAngles() const { return _localRotation.eulerAngles(); }
    void SetLocalEulerAngles(Vec3 deg) { SetLocalRotation(Quat::Euler(deg)); }

    Vec3 position() const;
    Quat rotation() const;
    // World scale, ignoring the skew a rotated non-uniform parent would add.
    Vec3 lossyScale() const;
    void SetPosition(Vec3 p);
    void SetRotation(Quat q);
    void SetPositionAndRotation(Vec3 p, Quat q);
    Vec3 eulerAngles() const { return rotation().eulerAngles(); }
    void SetEulerAngles(Vec3 deg) { SetRotation(Quat::Euler(deg)); }

    Vec3 forward() const { return rotation() * Vec3::forward(); }
    Vec3 up() const { return rotation() * Vec3::up(); }
    Vec3 right() const { return rotation() * Vec3::right(); }
    // Turns the object so forward points along `direction` (zero keeps the rotation).
    void SetForward(Vec3 direction);
    // Turns the object so up points along `direction` by the shortest turn from an
    // unrotated pose, as a body standing on a sphere wants (zero keeps the rotation).
    void SetUp(Vec3 direction);

    const glm::mat4& localToWorldMatrix() const;
    glm::mat4 worldToLocalMatrix() const;
    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;
    Vec3 TransformDirection(Vec3 local) const { return rotation() * local; }
    Vec3 InverseTransformDirection(Vec3 world) const { return Quat::Inverse(rotation()) * world; }

    // Moves by `delta` in world space, or in local axes when `local` is true.
    void Translate(Vec3 delta, bool local = false);
    // Turns by Euler degrees about the local axes, or the world axes when `local` is false.
    void Rotate(Vec3 eulerDeg, bool local = true);
    void Rotate(Vec3 axis, float degrees, bool local = true);
    void LookAt(Vec3 worldPoint, Vec3 worldUp = Vec3::up());

    Transform* parent() const { return _parent; }
    // Keeping the world pose is the default; otherwise the local values stay as they are.
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    const std::vector<Transform*>& children() const { return _children; }
    int childCount() const { return static_cast<int>(_children.size()); }
    Transform* GetChild(int i) const;
    Transform* Find(const std::string& childName) const;
    Transform* root();
    bool IsChildOf(const Transform* other) const;
    int GetSiblingIndex() const;

private:
    void MarkDirty();
    void DetachFromParent();

    GameObject* _owner;
    Transform* _parent = nullptr;
    std::vector<Transform*> _children;
    Vec3 _localPosition;
    Quat _localRotation;
    Vec3 _localScale{1.f, 1.f, 1.f};

    mutable bool _dirty = true;
    mutable glm::mat4 _world{1.f};
    mutable Quat _worldRotation;
    mutable Vec3 _worldScale{1.f, 1.f, 1.f};
    void Refresh() const;
};

} // namespace meadow
