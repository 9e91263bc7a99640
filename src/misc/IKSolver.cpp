#include "src/misc/IKSolver.h"

#include <cmath>

#include "engine/core/PortableMath.h"
#include "engine/scene/Transform.h"

namespace meadow {

namespace {
// Towards `to` from `from`, `length` away; `fallback` when the two points coincide.
Vec3 Reach(Vec3 from, Vec3 to, float length, Vec3 fallback) {
    Vec3 d = (to - from).normalized();
    if (d == Vec3::zero()) d = fallback;
    return from + d * length;
}
} // namespace

Quat IKSolver::ParentRotation() const {
    const Transform* parent = bones.empty() || !bones[0] ? nullptr : bones[0]->parent();
    return parent ? parent->rotation() : Quat::identity();
}

void IKSolver::Awake() {
    _rest.clear();
    _chainLength = 0.f;
    _ready = false;
    for (const auto& b : bones)
        if (!b) return;  // a chain with a hole in it cannot be solved
    if (bones.size() < 2) return;
    const Quat toParent = Quat::Inverse(ParentRotation());
    for (std::size_t i = 0; i < bones.size(); ++i) {
        Rest r;
        r.rotation = toParent * bones[i]->rotation();
        if (i + 1 < bones.size()) {
            const Vec3 d = bones[i + 1]->position() - bones[i]->position();
            r.length = d.magnitude();
            r.direction = toParent * d.normalized();
            _chainLength += r.length;
        }
        _rest.push_back(r);
    }
    _points.resize(bones.size());
    _ready = true;
}

float IKSolver::boneLength(int bone) const {
    if (bone < 0 || bone + 1 >= static_cast<int>(_rest.size())) return 0.f;
    return _rest[static_cast<std::size_t>(bone)].length;
}

void IKSolver::LateUpdate() { Solve(); }

void IKSolver::Solve() {
    if (!_ready || !endPoint) return;
    for (const auto& b : bones)
        if (!b) return;
    const std::size_t n = bones.size() - 1;  // bones; joints are 0..n
    const Quat parentRot = ParentRotation();

    // Rest pose, hung from where the root stands now.
    _points[0] = bones[0]->position();
    for (std::size_t i = 0; i < n; ++i)
        _points[i + 1] = _points[i] + (parentRot * _rest[i].direction) * _rest[i].length;

    const Vec3 target = endPoint->position();
    const Vec3 root = _points[0];
    if ((target - root).sqrMagnitude() >= _chainLength * _chainLength) {
        // Out of reach: the whole chain points at it.
        for (std::size_t i = 0; i < n; ++i)
            _points[i + 1] = Reach(_points[i], target, _rest[i].length, parentRot * _rest[i].direction);
    } else {
        // A chain lying along the line to its end point has no side to fold to, and FABRIK
        // would only slide it along the line: lift such joints a little, towards the pole.
        const Vec3 line = (target - root).normalized();
        if (line != Vec3::zero()) {
            Vec3 side =
                poleTarget ? Vec3::ProjectOnPlane(poleTarget->position() - root, line).normalized() : Vec3::zero();
            if (side == Vec3::zero()) side = Vec3::Cross(line, Vec3::up()).normalized();
            if (side == Vec3::zero()) side = Vec3::Cross(line, Vec3::right()).normalized();
            for (std::size_t i = 1; i < n; ++i) {
                const Vec3 off = Vec3::ProjectOnPlane(_points[i] - root, line);
                if (off.magnitude() < 1e-3f * _chainLength) _points[i] = _points[i] + side * (0.05f * _chainLength);
            }
        }
        for (int it = 0; it < iterations; ++it) {
            if ((_points[n] - target).sqrMagnitude() <= delta * delta) break;
            _points[n] = target;
            for (std::size_t i = n; i-- > 1;)
                _points[i] = Reach(_points[i + 1], _points[i], _rest[i].length, -(parentRot * _rest[i].direction));
            for (std::size_t i = 1; i <= n; ++i)
                _points[i] = Reach(_points[i - 1], _points[i], _rest[i - 1].length, parentRot * _rest[i - 1].direction);
        }
        if (poleTarget) {
            // Turn each middle joint about the line through its neighbours, which keeps both
            // of its bones' lengths, until it lies on the pole's side.
            const Vec3 pole = poleTarget->position();
            for (std::size_t i = 1; i < n; ++i) {
                const Vec3 axis = (_points[i + 1] - _points[i - 1]).normalized();
                if (axis == Vec3::zero()) continue;
                const Vec3 joint = Vec3::ProjectOnPlane(_points[i] - _points[i - 1], axis);
                const Vec3 toward = Vec3::ProjectOnPlane(pole - _points[i - 1], axis);
                if (joint.sqrMagnitude() < 1e-12f || toward.sqrMagnitude() < 1e-12f) continue;
                const float angle = portable::Atan2(Vec3::Dot(Vec3::Cross(joint, toward), axis), Vec3::Dot(joint, toward));
                _points[i] =
                    _points[i - 1] + Quat::AngleAxis(angle * math::kRad2Deg, axis) * (_points[i] - _points[i - 1]);
            }
        }
    }

    // Each bone turns by the shortest turn from its rest direction to its solved one; the tip
    // keeps its rest rotation relative to the last bone.
    Quat turn = Quat::identity();
    for (std::size_t i = 0; i <= n; ++i) {
        if (i < n) turn = Quat::FromToRotation(parentRot * _rest[i].direction, _points[i + 1] - _points[i]);
        bones[i]->SetPositionAndRotation(_points[i], (turn * (parentRot * _rest[i].rotation)).normalized());
    }
}

} // namespace meadow
