#include "src/camera/CameraFit.h"

#include <algorithm>
#include <cmath>

#include "engine/core/PortableMath.h"
#include "engine/render/Camera.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"
#include "src/camera/CameraFollow.h"

namespace meadow {

namespace {
constexpr float kDegToRad = 3.14159265f / 180.f;
constexpr float kFar = 1e4f;
}  // namespace

float CameraFit::FieldOfViewFor(float fov, float referenceAspect, float aspect, float maxFov) {
    if (!(aspect > 0.f) || !(referenceAspect > 0.f) || aspect >= referenceAspect) return fov;
    // The same half-width at a unit's distance as the reference screen has.
    const float halfWidth = portable::Tan(fov * 0.5f * kDegToRad) * referenceAspect;
    const float wanted = 2.f * portable::Atan(halfWidth / aspect) / kDegToRad;
    return std::clamp(wanted, fov, std::max(fov, maxFov));
}

CameraFit::Reach CameraFit::GroundReach(Vec3 offset, Quat rotation, float fov, float aspect) {
    const float t = portable::Tan(fov * 0.5f * kDegToRad);
    auto hit = [&](float nx, float ny, bool& ok) {
        const Vec3 dir = rotation * Vec3(nx * t * aspect, ny * t, 1.f);
        ok = dir.y < -1e-4f && offset.y > 0.f;
        if (!ok) return Vec2{};
        const float s = -offset.y / dir.y;
        return Vec2{offset.x + dir.x * s, offset.z + dir.z * s};
    };
    Reach r;
    bool ok = false;
    const Vec2 left = hit(-1.f, 0.f, ok);
    r.left = ok ? left.x : -kFar;
    const Vec2 right = hit(1.f, 0.f, ok);
    r.right = ok ? right.x : kFar;
    const Vec2 near = hit(0.f, -1.f, ok);
    r.near = ok ? near.y : -kFar;
    const Vec2 far = hit(0.f, 1.f, ok);
    r.far = ok ? far.y : kFar;
    return r;
}

float CameraFit::Hold(float value, float lo, float hi, float reachLo, float reachHi) {
    const float from = lo - reachLo, to = hi - reachHi;
    if (from > to) return (from + to) * 0.5f;
    return std::clamp(value, from, to);
}

float CameraFit::TiltToClear(Vec3 position, Quat rotation, float fov, float aspect, const std::vector<Vec3>& points,
                             float top) {
    if (!(top < 1.f) || points.empty()) return 0.f;
    const float t = std::tan(fov * 0.5f * kDegToRad);
    // The angle above the view's axis of the line the points must stay under.
    const float limit = std::atan((2.f * std::max(top, 0.f) - 1.f) * t);
    const Quat back = Quat::Inverse(rotation);
    float worst = limit;
    for (const Vec3& p : points) {
        const Vec3 v = back * (p - position);
        // Behind the camera, or off to a side of the screen: nothing of it is under the HUD.
        if (v.z <= 0.f || std::fabs(v.x) > v.z * t * aspect) continue;
        worst = std::max(worst, std::atan2(v.y, v.z));
    }
    return (worst - limit) / kDegToRad;
}

float CameraFit::Tilt(const Camera& cam, Quat rotation) const {
    if (keepBelow.empty() || !clearTop) return 0.f;
    const float wanted =
        TiltToClear(cam.transform().position(), rotation, cam.fieldOfView, cam.aspect(), keepBelow, clearTop());
    return std::clamp(wanted, 0.f, maxTilt);
}

void CameraFit::Update() {
    // The follow camera eases from the pose it left, not from the tilted one drawn.
    Camera* cam = camera.get();
    if (!cam || !_applied) return;
    if (cam->transform().rotation() == _tilted) cam->transform().SetRotation(_untilted);
    _applied = false;
}

void CameraFit::LateUpdate() {
    Camera* cam = camera.get();
    if (!cam) return;
    const float aspect = cam->aspect();
    cam->fieldOfView = FieldOfViewFor(fieldOfView, referenceAspect, aspect, maxFieldOfView);
    Transform& t = cam->transform();
    _untilted = t.rotation();
    // Positive x turns the view down; the tilt turns it up.
    auto apply = [&] {
        t.SetRotation(_untilted * Quat::Euler(-_tilt, 0.f, 0.f));
        _tilted = t.rotation();
        _applied = true;
    };
    apply();

    CameraFollow* f = follow.get();
    Vec2 lo, hi;  // hi.y, the far edge, is not used
    if (f && !f->targetRotation && bounds && bounds(lo, hi)) {
        const Reach r = GroundReach(f->offset, t.rotation(), cam->fieldOfView, aspect);
        const Vec3 trailed = t.position() - f->offset;
        const float x = Hold(trailed.x, lo.x - margin, hi.x + margin, r.left, r.right);
        const float z = std::max(trailed.z, lo.y - margin - r.near);
        t.SetPosition(Vec3(x, trailed.y, z) + f->offset);
    }
    // Eased, so a sign coming into sight at a side, or leaving it, turns the view smoothly.
    const float wanted = Tilt(*cam, _untilted);
    const float k = std::clamp(tiltSpeed * Time::deltaTime(), 0.f, 1.f);
    _tilt += (wanted - _tilt) * k;
    if (std::fabs(wanted - _tilt) < 0.01f) _tilt = wanted;
    apply();
}

}  // namespace meadow
