/*
 * Checks that adding and removing sheep shift the following point along its local z and leave its
 * local x alone.
 */
#include <gtest/gtest.h>

#include "src/herd/FollowingPoint.h"
#include "tests/support/TestWorld.h"

namespace meadow {
namespace {

TEST(FollowingPointTest, EachSheepMovesThePointAStepAlongItsLocalZ) {
    test::TestWorld w;
    GameObject* shepherd = w.Create("Shepherd");
    shepherd->transform().SetEulerAngles({0.f, 90.f, 0.f});
    GameObject* point = w.Create("Follow", &shepherd->transform());
    point->transform().SetLocalPosition({0.5f, 0.f, -1.f});
    auto* f = point->AddComponent<FollowingPoint>();
    f->AddSheep();
    f->AddSheep();
    f->RemoveSheep();
    // Two added and one removed leave one step of 0.025 back from -1. The parent's 90 degree yaw
    // turns local z into world x.
    const Vec3 local = point->transform().localPosition();
    EXPECT_FLOAT_EQ(local.x, 0.5f);
    EXPECT_FLOAT_EQ(local.z, -1.025f) << "one step behind where it started";
    // Local, so under a turned parent the point moves along the parent's axis.
    EXPECT_NEAR(point->transform().position().x, -1.025f, 1e-5f);
}

}  // namespace
}  // namespace meadow
