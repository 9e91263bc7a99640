#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/render/Camera.h"
#include "src/camera/CameraFit.h"
#include "src/camera/CameraFollow.h"
#include "tests/support/ScopedScreenSize.h"
#include "tests/support/TestWorld.h"

namespace meadow {
namespace {

constexpr float kRefAspect = 540.f / 960.f;

float HalfWidth(float fov, float aspect) { return std::tan(fov * 0.5f * 3.14159265f / 180.f) * aspect; }

// Narrower screens open the vertical view so the width seen stays the reference's; wider
// ones keep the set view; the cap holds for absurdly narrow ones.
TEST(CameraFitTest, TheViewKeepsTheReferenceWidthOnNarrowScreens) {
    struct Case {
        float aspect;
        bool opens;
    };
    const std::vector<Case> cases = {{768.f / 1024.f, false}, {kRefAspect, false}, {720.f / 1560.f, true},
                                     {1080.f / 2400.f, true}, {16.f / 9.f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.aspect);
        const float fov = CameraFit::FieldOfViewFor(50.f, kRefAspect, c.aspect, 75.f);
        EXPECT_EQ(fov > 50.f + 1e-3f, c.opens);
        if (c.opens) {
            EXPECT_NEAR(HalfWidth(fov, c.aspect), HalfWidth(50.f, kRefAspect), 1e-4f);
        }
    }
    EXPECT_FLOAT_EQ(CameraFit::FieldOfViewFor(50.f, kRefAspect, 0.05f, 75.f), 75.f);
    EXPECT_FLOAT_EQ(CameraFit::FieldOfViewFor(50.f, kRefAspect, 0.f, 75.f), 50.f);
}

// A camera behind and above its target, looking down at it: the screen's left edge meets the
// ground to the left, the bottom edge behind the target and the top edge ahead of it.
TEST(CameraFitTest, TheEdgesOfTheViewMeetTheGroundAroundTheTarget) {
    const Vec3 offset{0.f, 21.f, -14.f};
    const CameraFit::Reach r = CameraFit::GroundReach(offset, Quat::LookRotation(-offset), 50.f, kRefAspect);
    EXPECT_LT(r.left, -1.f);
    EXPECT_NEAR(r.right, -r.left, 1e-3f);
    EXPECT_LT(r.near, -1.f);
    EXPECT_GT(r.far, 1.f);
    EXPECT_GT(r.far, -r.near) << "the ground ahead is seen further than behind";
    // Looking level, the top edge never meets the ground.
    const CameraFit::Reach level = CameraFit::GroundReach({0.f, 2.f, -10.f}, Quat::identity(), 50.f, kRefAspect);
    EXPECT_GT(level.far, 1000.f);
}

TEST(CameraFitTest, TheTrailedPointIsHeldOrCentred) {
    // Meadow from -9 to 9; the view reaches 4 to each side.
    EXPECT_FLOAT_EQ(CameraFit::Hold(0.f, -9.f, 9.f, -4.f, 4.f), 0.f);
    EXPECT_FLOAT_EQ(CameraFit::Hold(8.f, -9.f, 9.f, -4.f, 4.f), 5.f);
    EXPECT_FLOAT_EQ(CameraFit::Hold(-8.f, -9.f, 9.f, -4.f, 4.f), -5.f);
    // A meadow narrower than the view: its middle.
    EXPECT_FLOAT_EQ(CameraFit::Hold(3.f, -2.f, 2.f, -4.f, 4.f), 0.f);
}

// In the scene: a target walking off past the meadow's right or near edge takes the camera
// only as far as the view still ends at the fence, and while the camera has a rotation target (the
// house's view) it is left alone.
TEST(CameraFitTest, TheCameraStopsAtTheMeadowsEdge) {
    test::ScopedScreenSize screen(540, 960);
    test::TestWorld world;
    const Vec3 offset{0.f, 21.f, -14.f};
    GameObject* target = world.Create("Target");
    GameObject* cam = world.Create("Camera");
    cam->transform().SetPositionAndRotation(offset, Quat::LookRotation(-offset));
    auto* camera = cam->AddComponent<Camera>([](Camera& c) { c.fieldOfView = 50.f; });
    auto* follow = cam->AddComponent<CameraFollow>([&](CameraFollow& f) {
        f.target = &target->transform();
        f.followSpeed = 1000.f;
        f.offset = offset;
    });
    auto* fit = cam->AddComponent<CameraFit>([&](CameraFit& k) {
        k.camera = camera;
        k.follow = follow;
        k.margin = 0.f;
        k.bounds = [](Vec2& lo, Vec2& hi) {
            lo = {-9.f, -22.f};
            hi = {9.f, 0.f};
            return true;
        };
    });
    target->transform().SetPosition({30.f, 0.f, -11.f});
    world.Step(3);
    const CameraFit::Reach r = CameraFit::GroundReach(offset, cam->transform().rotation(), camera->fieldOfView, camera->aspect());
    const Vec3 trailed = cam->transform().position() - offset;
    EXPECT_NEAR(trailed.x + r.right, 9.f, 1e-2f);
    EXPECT_NEAR(trailed.z, -11.f, 1e-2f) << "held on one axis only";

    // Down past the near fence: the bottom of the view stops at it. Up at the far edge (where
    // the buildings are) nothing holds it.
    target->transform().SetPosition({0.f, 0.f, -40.f});
    world.Step(3);
    EXPECT_NEAR(cam->transform().position().z - offset.z + r.near, -22.f, 1e-2f);
    target->transform().SetPosition({0.f, 0.f, -1.f});
    world.Step(3);
    EXPECT_NEAR(cam->transform().position().z - offset.z, -1.f, 1e-2f);

    GameObject* pose = world.Create("House View");
    follow->targetRotation = &pose->transform();
    target->transform().SetPosition({30.f, 0.f, -11.f});
    world.Step(3);
    EXPECT_NEAR(cam->transform().position().x, 30.f, 1e-2f);
    (void)fit;
}

// In the scene: a sign above the screen's clear part tilts the drawn view up, within a
// second, until its top is on the clear line as the camera itself projects it; the tilt comes
// off before the follow camera eases again, so a still scene keeps the same view frame after
// frame; without the limit, or with the sign out to the side, behind the camera or already
// below, nothing tilts.
TEST(CameraFitTest, TheViewTiltsUpUntilTheSignsAreUnderTheClearLine) {
    test::ScopedScreenSize screen(540, 960);
    test::TestWorld world;
    const Vec3 offset{0.f, 21.f, -14.f};
    GameObject* target = world.Create("Target");
    GameObject* cam = world.Create("Camera");
    const Quat start = Quat::LookRotation(-offset);
    cam->transform().SetPositionAndRotation(offset, start);
    auto* camera = cam->AddComponent<Camera>([](Camera& c) { c.fieldOfView = 50.f; });
    auto* follow = cam->AddComponent<CameraFollow>([&](CameraFollow& f) {
        f.target = &target->transform();
        f.followSpeed = 1000.f;
        f.rotationSpeed = 3.f;
        f.offset = offset;
    });
    float top = 0.8f;
    const Vec3 sign{0.f, 5.f, 6.f};
    auto* fit = cam->AddComponent<CameraFit>([&](CameraFit& k) {
        k.camera = camera;
        k.follow = follow;
        k.keepBelow = {sign};
        k.clearTop = [&] { return top; };
    });
    ASSERT_GT(CameraFit::TiltToClear(offset, start, 50.f, kRefAspect, {sign}, top), 0.5f) << "the sign starts too high";
    world.Step(60);
    EXPECT_GT(fit->tilt(), 0.5f);
    EXPECT_NEAR(camera->WorldToViewportPoint(sign).y, top, 1e-3f);
    const Quat drawn = cam->transform().rotation();
    world.Step(30);
    EXPECT_TRUE(cam->transform().rotation() == drawn) << "the tilt never adds up";
    EXPECT_NEAR(camera->WorldToViewportPoint(sign).y, top, 1e-3f);

    // The limit moves down: the tilt follows; it goes up past the sign: the tilt is gone.
    top = 0.7f;
    world.Step(60);
    EXPECT_NEAR(camera->WorldToViewportPoint(sign).y, top, 1e-3f);
    top = 1.f;
    world.Step(60);
    EXPECT_FLOAT_EQ(fit->tilt(), 0.f);
    EXPECT_TRUE(cam->transform().rotation() == start);

    // Out to a side of the view, behind it, or already under the line: no tilt.
    for (const Vec3 p : {Vec3{60.f, 5.f, 6.f}, Vec3{0.f, 5.f, -40.f}, Vec3{0.f, 0.f, 0.f}})
        EXPECT_FLOAT_EQ(CameraFit::TiltToClear(offset, start, 50.f, kRefAspect, {p}, 0.8f), 0.f) << p.x << " " << p.z;
}

}  // namespace
}  // namespace meadow
