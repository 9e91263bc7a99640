/*
 * Converts points between world, viewport and pixel coordinates for a perspective view. The
 * projection and view matrices are rebuilt on each call from the public fields, the screen size
 * and the transform, so changes to them show at once. World points go through both matrices to the
 * viewport and are then scaled to pixels; the way back inverts the same product to get a ray.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Screen.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace meadow {

Camera* Camera::main() {
    Scene* s = Scene::active();
    if (!s) return nullptr;
    RenderSystem* r = s->FindSystem<RenderSystem>();
    return r ? r->mainCamera() : nullptr;
}

// At least one pixel, so neither the aspect ratio nor ScreenPointToRay divides by zero.
int Camera::pixelWidth() const { return std::max(1, Screen::width()); }
int Camera::pixelHeight() const { return std::max(1, Screen::height()); }
float Camera::aspect() const { return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight()); }

glm::mat4 Camera::projectionMatrix() const {
    // The limits keep the matrix invertible for ViewportPointToRay: a zero angle or equal planes
    // would divide by zero. Near 2 with far 1 uses a far plane of 2.001.
    const float fov = math::Clamp(fieldOfView, 0.01f, 179.f);
    const float n = std::max(nearClipPlane, 1e-4f);
    const float f = std::max(farClipPlane, n + 1e-3f);
    return glm::perspective(glm::radians(fov), aspect(), n, f);
}

glm::mat4 Camera::worldToCameraMatrix() const {
    // The camera's own frame looks along +z; GL's view space looks along -z.
    const Transform& t = transform();
    const glm::mat4 rot = glm::mat4_cast(static_cast<glm::quat>(t.rotation()));
    const glm::mat4 camToWorld = glm::translate(glm::mat4(1.f), glm::vec3(t.position())) * rot;
    // The flip is applied last, in the camera's own frame: a point 5 units ahead has z 5 there and
    // -5 in view space. The object's scale plays no part.
    return glm::scale(glm::mat4(1.f), glm::vec3(1.f, 1.f, -1.f)) * glm::inverse(camToWorld);
}

Vec3 Camera::WorldToViewportPoint(Vec3 world) const {
    const glm::vec4 clip = projectionMatrix() * worldToCameraMatrix() * glm::vec4(glm::vec3(world), 1.f);
    const float w = clip.w;
    // The distance along the view axis; points behind the camera come out negative.
    const float depth = Vec3::Dot(world - transform().position(), transform().forward());
    // w is zero on the plane through the camera, where no projection exists; the centre is
    // returned instead of a division by zero.
    if (std::fabs(w) < 1e-12f) return {0.5f, 0.5f, depth};
    return {clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, depth};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    const Vec3 v = WorldToViewportPoint(world);
    return {v.x * static_cast<float>(pixelWidth()), v.y * static_cast<float>(pixelHeight()), v.z};
}

Ray Camera::ViewportPointToRay(Vec3 vp) const {
    // Clip z of -1 and 1 are GL's near and far planes, so the ray starts on the near plane rather
    // than at the camera.
    const glm::mat4 inv = glm::inverse(projectionMatrix() * worldToCameraMatrix());
    const float x = vp.x * 2.f - 1.f, y = vp.y * 2.f - 1.f;
    glm::vec4 n = inv * glm::vec4(x, y, -1.f, 1.f);
    glm::vec4 f = inv * glm::vec4(x, y, 1.f, 1.f);
    const glm::vec3 nearPoint = glm::vec3(n) / n.w;
    const glm::vec3 farPoint = glm::vec3(f) / f.w;
    return Ray(Vec3(nearPoint), Vec3(farPoint - nearPoint));
}

Ray Camera::ScreenPointToRay(Vec3 sp) const {
    return ViewportPointToRay({sp.x / static_cast<float>(pixelWidth()), sp.y / static_cast<float>(pixelHeight()), 0.f});
}

Vec3 Camera::ScreenToWorldPoint(Vec3 sp) const {
    const Ray r = ScreenPointToRay(sp);
    const Vec3 fwd = transform().forward();
    const Vec3 camPos = transform().position();
    // Walk along the ray until the point is sp.z in front of the camera.
    const float along = Vec3::Dot(r.direction, fwd);
    if (std::fabs(along) < 1e-9f) return r.origin;
    // The origin's own depth is subtracted first: with z 10, near plane 0.3 and along 0.97, t is
    // 9.7 / 0.97 = 10.
    const float t = (sp.z - Vec3::Dot(r.origin - camPos, fwd)) / along;
    return r.GetPoint(t);
}

void Camera::OnEnable() { scene().GetSystem<RenderSystem>().Add(this); }
void Camera::OnDisable() { scene().GetSystem<RenderSystem>().Remove(this); }

} // namespace meadow
