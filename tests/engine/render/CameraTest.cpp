/*
 * Checks that the camera's two mappings, screen pixel to world ray and world point to screen
 * pixel, agree with each other, with hand-worked geometry and with what the GPU draws. The first
 * three tests are pure arithmetic: they set the screen to 540 by 960, on which their expected
 * pixels depend, and build cameras from a pose through one helper. The last test renders small
 * balls and looks for each at the pixel the camera predicts, so an error shared by both mappings
 * would still show.
 */
#include <gtest/gtest.h>

#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Plane.h"
#include "tests/support/GlTestContext.h"
#include "tests/support/TestWorld.h"

namespace meadow {
namespace {

struct Pose {
    const char* name;
    Vec3 position;
    Vec3 euler;
    float fov;
};
// Tests below also pick poses by index: [0] must stay at the origin and unrotated, and [2] must
// keep all the balls of the GPU test in view.
const Pose kPoses[] = {
    {"ahead", {0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}, 60.f},
    {"down", {3.f, 10.f, -2.f}, {90.f, 0.f, 0.f}, 40.f},
    {"game", {0.f, 14.f, -12.f}, {50.f, 0.f, 0.f}, 55.f},
    {"tilted and rolled", {-4.f, 2.f, 7.f}, {25.f, 140.f, 12.f}, 75.f},
};

Camera* MakeCamera(test::TestWorld& w, const Pose& p) {
    GameObject* go = w.Create("Camera");
    go->transform().SetPosition(p.position);
    go->transform().SetEulerAngles(p.euler);
    return go->AddComponent<Camera>([&](Camera& c) { c.fieldOfView = p.fov; });
}

TEST(Camera, ScreenPointToRayAndWorldToScreenPointInvertEachOther) {
    Screen::SetSize(540, 960);
    test::TestWorld world;
    // The centre alone would hide a flipped axis or a wrong aspect ratio, so corners and lopsided
    // points are tried too.
    const Vec2 screenPoints[] = {{270.f, 480.f}, {0.f, 0.f}, {540.f, 960.f}, {13.5f, 700.25f}, {500.f, 20.f}};
    for (const Pose& pose : kPoses) {
        SCOPED_TRACE(pose.name);
        Camera* cam = MakeCamera(world, pose);
        const Vec3 fwd = cam->transform().forward();
        for (Vec2 s : screenPoints)
            for (float along : {0.5f, 7.f, 60.f}) {
                const Ray r = cam->ScreenPointToRay(s);
                const Vec3 w = r.GetPoint(along);
                const Vec3 back = cam->WorldToScreenPoint(w);
                EXPECT_NEAR(back.x, s.x, 0.02f);
                EXPECT_NEAR(back.y, s.y, 0.02f);
                // z is depth along the camera's forward axis, not distance to the point, so away
                // from the centre it is the shorter of the two.
                EXPECT_NEAR(back.z, Vec3::Dot(w - pose.position, fwd), 1e-3f);
                // And from the world side: the ray through a point's screen position passes
                // through the point, in front of the camera.
                const Ray again = cam->ScreenPointToRay(Vec2(back.x, back.y));
                const Vec3 toW = w - again.origin;
                // With a unit direction, t is where the ray passes closest to w, and the length
                // checked below is the miss distance. Its tolerance grows with range: 0.003 at 0.5
                // units, 0.122 at 60.
                const float t = Vec3::Dot(toW, again.direction);
                EXPECT_GT(t, 0.f);
                EXPECT_LT((again.GetPoint(t) - w).magnitude(), 2e-3f * (1.f + along));
            }
        // Earlier cameras stay in the world, so each is switched off before the next pose adds its
        // own.
        cam->gameObject().SetActive(false);
    }
}

TEST(Camera, ScreenPixelsCountFromTheBottomLeftAndZIsTheDistanceInFront) {
    Screen::SetSize(540, 960);
    test::TestWorld world;
    Camera* cam = MakeCamera(world, kPoses[0]);
    const Vec3 centre = cam->WorldToScreenPoint({0.f, 0.f, 10.f});
    EXPECT_NEAR(centre.x, 270.f, 1e-3f);
    EXPECT_NEAR(centre.y, 480.f, 1e-3f);
    EXPECT_NEAR(centre.z, 10.f, 1e-4f);
    const Vec3 upRight = cam->WorldToScreenPoint({1.f, 1.f, 10.f});
    EXPECT_GT(upRight.x, 270.f);
    EXPECT_GT(upRight.y, 480.f);
    // The top edge of the view is fov / 2 above the axis.
    const float top = 10.f * std::tan(30.f * math::kDeg2Rad);
    // At a 60 degree field of view, 10 units ahead, the edge is 10 * tan(30) = 5.77 up, which must
    // land on row 960.
    EXPECT_NEAR(cam->WorldToScreenPoint({0.f, top, 10.f}).y, 960.f, 0.05f);
    EXPECT_LT(cam->WorldToScreenPoint({0.f, 0.f, -5.f}).z, 0.f);
    EXPECT_EQ(Camera::main(), cam);
}

TEST(Camera, RayThroughTheScreenCentreOfACameraLookingDownHitsTheGroundBelowIt) {
    Screen::SetSize(540, 960);
    test::TestWorld world;
    const Plane ground(Vec3::up(), Vec3::zero());
    struct Case {
        Vec3 position;
        float yaw;
    };
    for (const Case c : {Case{{3.f, 10.f, -2.f}, 0.f}, Case{{-7.5f, 4.f, 12.f}, 73.f}, Case{{0.f, 30.f, 0.f}, 200.f}}) {
        // With a pitch of 90 the yaw only turns the picture about the view axis, so the hit stays
        // under the camera: (3, 10, -2) gives (3, 0, -2).
        Camera* cam = MakeCamera(world, Pose{"down", c.position, {90.f, c.yaw, 0.f}, 60.f});
        float enter = 0.f;
        ASSERT_TRUE(ground.Raycast(cam->ScreenPointToRay(Vec2(270.f, 480.f)), enter));
        const Vec3 hit = cam->ScreenPointToRay(Vec2(270.f, 480.f)).GetPoint(enter);
        EXPECT_NEAR(hit.x, c.position.x, 1e-3f);
        EXPECT_NEAR(hit.y, 0.f, 1e-4f);
        EXPECT_NEAR(hit.z, c.position.z, 1e-3f);
        cam->gameObject().SetActive(false);
    }
    // Looking at the sky: the ray never meets the ground in front.
    Camera* up = MakeCamera(world, Pose{"up", {0.f, 5.f, 0.f}, {-60.f, 0.f, 0.f}, 60.f});
    float enter = 0.f;
    EXPECT_FALSE(ground.Raycast(up->ScreenPointToRay(Vec2(270.f, 480.f)), enter));
}

class CameraGpu : public test::OnEachBackend {};

TEST_P(CameraGpu, WorldToScreenPointFindsThePixelTheGpuDrawsThePointAt) {
    test::GlTestContext gl(160, 240, GetParam());
    ASSERT_TRUE(gl.ok()) << gl.why();
    test::TestWorld world;
    Camera* cam = MakeCamera(world, kPoses[2]);
    cam->backgroundColor = Rgba::black();
    auto unlit = Material::Create("Unlit");
    ASSERT_TRUE(unlit->shader());
    MeshBuilder ball;
    ball.AddSphere(Vec3::zero(), 0.25f, Rgba(0.f, 1.f, 0.f));
    const Vec3 spots[] = {{0.f, 0.f, 0.f}, {-3.f, 0.f, 4.f}, {2.5f, 1.f, -3.f}};
    for (Vec3 p : spots) {
        GameObject* go = world.Create("Ball");
        go->transform().SetPosition(p);
        go->AddComponent<MeshFilter>([&](MeshFilter& f) { f.sharedMesh = ball.Build(); });
        go->AddComponent<MeshRenderer>([&](MeshRenderer& r) { r.sharedMaterials = {unlit}; });
    }
    // The balls reach the framebuffer only when a frame is stepped, so this must precede the pixel
    // reads.
    world.Step(1);
    for (Vec3 p : spots) {
        const Vec3 s = cam->WorldToScreenPoint(p);
        const int x = static_cast<int>(s.x), y = static_cast<int>(s.y);
        // Keeps the sampled pixels well within the picture, so a failed colour check means a
        // misplaced ball and not a read at the border.
        ASSERT_TRUE(x > 3 && y > 3 && x < gl.width() - 3 && y < gl.height() - 3);
        EXPECT_TRUE(gl.At(x, y).Near(0, 255, 0)) << "ball at (" << p.x << ", " << p.y << ", " << p.z << ")";
    }
    // Mirrored positions are empty: a flipped axis would have put a ball there.
    const Vec3 s = cam->WorldToScreenPoint(spots[1]);
    EXPECT_TRUE(gl.At(gl.width() - static_cast<int>(s.x), static_cast<int>(s.y)).Near(0, 0, 0));
    EXPECT_TRUE(gl.At(static_cast<int>(s.x), gl.height() - static_cast<int>(s.y)).Near(0, 0, 0));
}

MEADOW_ON_EACH_BACKEND(CameraGpu);

} // namespace
} // namespace meadow
