/*
 * Checks how a camera eases towards a target's position plus an offset, and turns towards an
 * optional override rotation. Each test builds a rig of a target and a camera in its own world,
 * steps it in frames of 1/60 s and reads the camera's transform. Position and rotation ease
 * independently, so a test can clear the target and watch the rotation alone. Exact comparisons
 * are used where the camera must land or stay, tolerances where it only approaches.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "src/camera/CameraFollow.h"
#include "tests/support/TestWorld.h"

namespace meadow {
namespace {

// Moves its object in Update, as the shepherd walks before the camera follows.
class Walker : public Component {
public:
    // Added once per Update, so it is a distance per frame, not per second.
    Vec3 step;
    void Update() override { transform().SetPosition(transform().position() + step); }
};

// The target and camera belong to the world passed in; the rig keeps bare pointers, which are of
// use only while that world and the objects live.
struct FollowRig {
    GameObject* camera;
    GameObject* target;
    CameraFollow* follow;
    FollowRig(test::TestWorld& world, Vec3 cameraAt, Vec3 targetAt, float followSpeed, Vec3 offset,
              Quat cameraRotation = Quat::identity()) {
        target = world.Create("Shepherd");
        target->transform().SetPosition(targetAt);
        camera = world.Create("Camera");
        // The pose is set before the component is added, because the rotation test expects
        // defaultRotation() to be the one passed in here.
        camera->transform().SetPositionAndRotation(cameraAt, cameraRotation);
        follow = camera->AddComponent<CameraFollow>([&](CameraFollow& f) {
            f.target = &target->transform();
            f.followSpeed = followSpeed;
            f.offset = offset;
        });
    }
    Vec3 Cam() const { return camera->transform().position(); }
};

TEST(CameraFollowTest, AFullStepLandsExactlyOnTheWantedPosition) {
    struct Case {
        Vec3 camera, target, offset;
        float followSpeed;  // with 1/60 s frames: 60 is exactly a full step, more is clamped
    };
    const std::vector<Case> cases = {
        {{0.1f, 10.3f, -7.7f}, {3.3f, 0.f, 12.9f}, {0.f, 10.f, -8.f}, 60.f},
        {{-123.456f, 0.7f, 0.3f}, {77.77f, 0.1f, -0.9f}, {0.f, 12.5f, -6.25f}, 60.f},
        {{1e3f, 3.3f, -2.2f}, {-0.333f, 0.f, 0.777f}, {0.1f, 9.9f, -9.9f}, 1000.f},
        {{5.5f, 5.5f, 5.5f}, {5.4f, 0.f, 5.6f}, {0.f, 0.3f, 0.7f}, 60.f},
    };
    int missedByTheFormula = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.camera.x << " -> " << c.target.x);
        test::TestWorld world;
        FollowRig rig(world, c.camera, c.target, c.followSpeed, c.offset);
        world.Step();
        const Vec3 wanted = c.target + c.offset;
        EXPECT_EQ(rig.Cam().x, wanted.x);
        EXPECT_EQ(rig.Cam().y, wanted.y);
        EXPECT_EQ(rig.Cam().z, wanted.z);
        // The usual blend with a factor of 1. The difference is rounded before it is added back,
        // so the sum can miss the wanted position by a last digit. Counting the misses proves that
        // the exact comparisons above tell a clamped step from this formula.
        const Vec3 formula = c.camera + (wanted - c.camera) * 1.f;
        missedByTheFormula += formula.x != wanted.x || formula.y != wanted.y || formula.z != wanted.z;
    }
    EXPECT_GT(missedByTheFormula, 0) << "the poses should include ones the plain blend misses";
}

TEST(CameraFollowTest, FollowsWhereTheTargetIsAfterThisFramesWork) {
    test::TestWorld world;
    FollowRig rig(world, {0, 10, -8}, {0, 0, 0}, 60.f, {0, 10, -8});
    rig.target->AddComponent<Walker>([](Walker& w) { w.step = {0.5f, 0, 0.25f}; });
    world.Step(4);
    // Four steps take the target to (2, 0, 1), and the offset makes that (2, 10, -7). A camera
    // that read the target before its move would be a frame behind, at (1.5, 10, -7.25).
    EXPECT_EQ(rig.Cam(), (Vec3{2.f, 10.f, -7.f}));
}

TEST(CameraFollowTest, EasesByAFixedFractionAndStaysPutWithoutSpeedOrTarget) {
    {
        SCOPED_TRACE("followSpeed 6 at 60 frames a second leaves 0.9 of the distance each frame");
        test::TestWorld world;
        FollowRig rig(world, {10, 10, 0}, {0, 0, 0}, 6.f, {0, 10, 0});
        // The camera starts 10 units from the wanted position and covers 6/60 of what is left each
        // frame: 10, 9, 8.1 and so on. The ratio is therefore tested against the previous
        // distance, not the first one.
        float remaining = 10.f;
        for (int i = 0; i < 10; ++i) {
            world.Step();
            const float now = (rig.Cam() - Vec3{0, 10, 0}).magnitude();
            EXPECT_NEAR(now / remaining, 0.9f, 1e-4f);
            remaining = now;
        }
    }
    {
        SCOPED_TRACE("followSpeed 0");
        test::TestWorld world;
        FollowRig rig(world, {10, 10, 0}, {0, 0, 0}, 0.f, {0, 10, 0});
        world.Step(30);
        EXPECT_EQ(rig.Cam(), (Vec3{10, 10, 0}));
    }
    {
        SCOPED_TRACE("no target, or a destroyed one");
        test::TestWorld world;
        FollowRig rig(world, {10, 10, 0}, {0, 0, 0}, 6.f, {0, 10, 0});
        rig.follow->target = nullptr;
        world.Step(30);
        EXPECT_EQ(rig.Cam(), (Vec3{10, 10, 0}));
        rig.follow->target = &rig.target->transform();
        world.scene().Destroy(rig.target);
        world.Step();  // still there this frame
        // Sampled after that step, since the camera may still ease once while the target exists.
        // From then on it must hold still and not follow a transform that is gone.
        const Vec3 held = rig.Cam();
        world.Step(30);
        EXPECT_EQ(rig.Cam(), held);
    }
}

TEST(CameraFollowTest, TurnsTowardsTheOverrideAndBackToItsCreationRotation) {
    test::TestWorld world;
    const Quat created = Quat::Euler(50, 0, 0);
    FollowRig rig(world, {0, 10, -8}, {0, 0, 0}, 6.f, {0, 10, -8}, created);
    rig.follow->rotationSpeed = 3.f;
    rig.follow->target = nullptr;  // the rotation eases on its own
    world.Step();
    // Turned by hand after creation: not what it returns to.
    rig.camera->transform().SetRotation(Quat::Euler(20, 40, 0));
    GameObject* house = world.Create("HouseCameraRotation");
    const Quat houseView = Quat::Euler(35, 90, 0);
    house->transform().SetRotation(houseView);
    rig.follow->targetRotation = &house->transform();

    float last = Quat::Angle(rig.camera->transform().rotation(), houseView);
    for (int i = 0; i < 20; ++i) {
        world.Step();
        const float now = Quat::Angle(rig.camera->transform().rotation(), houseView);
        // Each frame must bring the view strictly closer, which rules out both a stall and a swing
        // past the goal and away.
        EXPECT_LT(now, last);
        last = now;
    }
    world.Advance(5.0);
    EXPECT_LT(Quat::Angle(rig.camera->transform().rotation(), houseView), 0.05f);
    EXPECT_EQ(rig.Cam(), (Vec3{0, 10, -8})) << "no target: the position never moved";

    // Without the override the camera goes back to its creation pitch of 50; settling at the (20,
    // 40, 0) set by hand would fail the check below.
    rig.follow->targetRotation = nullptr;
    world.Advance(5.0);
    EXPECT_LT(Quat::Angle(rig.camera->transform().rotation(), created), 0.05f);
    EXPECT_EQ(rig.follow->defaultRotation(), created);
}

}  // namespace
}  // namespace meadow
