#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/Animator.h"
#include "tests/support/TestWorld.h"

namespace meadow {
namespace {

struct Rig {
    GameObject* root;
    Transform* leftLeg;
    Transform* rightLeg;
    Transform* body;
    Animator* animator;
};

// A body and two legs; legs swing against each other, the body bobs, all scaled by "speed";
// "AnimationMultiplier" sets the pace.
Rig MakeRig(test::TestWorld& w) {
    Rig r;
    r.root = w.Create("Sheep");
    r.body = &w.Create("Body", &r.root->transform())->transform();
    r.body->SetLocalPosition({0.f, 1.f, 0.f});
    r.leftLeg = &w.Create("LegL", &r.root->transform())->transform();
    r.rightLeg = &w.Create("LegR", r.body)->transform();  // found below another part too
    r.animator = r.root->AddComponent<Animator>([](Animator& a) {
        using M = Animator::PartMotion;
        a.motions = {
            M{"LegL", Animator::Motion::Swing, Vec3::right(), 30.f, 1.f, 0.f, Animator::Wave::Sine, "speed", "AnimationMultiplier"},
            M{"LegR", Animator::Motion::Swing, Vec3::right(), 30.f, 1.f, 0.5f, Animator::Wave::Sine, "speed", "AnimationMultiplier"},
            M{"Body", Animator::Motion::Bob, Vec3::up(), 0.1f, 1.f, 0.f, Animator::Wave::Bounce, "speed", "AnimationMultiplier"},
        };
    });
    return r;
}

// Signed swing angle of a leg about x, from where its forward axis points.
float Swing(const Transform& t) {
    const Vec3 f = t.localRotation() * Vec3::forward();
    return std::atan2(-f.y, f.z) * math::kRad2Deg;
}

TEST(Animator, FloatParametersByNameAndByHashAreTheSameParameter) {
    test::TestWorld world;
    Rig r = MakeRig(world);
    const int speed = Animator::StringToHash("speed");
    const int multiplier = Animator::StringToHash("AnimationMultiplier");
    EXPECT_NE(speed, multiplier);
    EXPECT_EQ(speed, Animator::StringToHash("speed"));
    EXPECT_TRUE(r.animator->HasParameter(speed));
    r.animator->SetFloat("speed", 0.75f);
    EXPECT_FLOAT_EQ(r.animator->GetFloat(speed), 0.75f);
    r.animator->SetFloat(multiplier, 1.3f);
    EXPECT_FLOAT_EQ(r.animator->GetFloat("AnimationMultiplier"), 1.3f);

    // A misspelt name changes nothing, reads 0 and is reported once.
    r.animator->SetFloat("sped", 1.f);
    r.animator->SetFloat("sped", 2.f);
    EXPECT_FLOAT_EQ(r.animator->GetFloat("sped"), 0.f);
    int reports = 0;
    for (const auto& l : world.log().diag()) reports += l.text.find("'sped'") != std::string::npos;
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(world.log().DiagContains("Sheep"));
}

TEST(Animator, WalkCycleAmplitudeFollowsSpeedAndPaceFollowsTheMultiplier) {
    struct Case {
        float speed, multiplier;
        double seconds;
        float leftSwing;  // degrees expected on the left leg
        float bob;
    };
    // 1 cycle per second at a multiplier of 1: a quarter second is the top of the swing.
    const Case cases[] = {
        {1.f, 1.f, 0.25, 30.f, 0.1f},
        {0.5f, 1.f, 0.25, 15.f, 0.05f},
        {1.f, 2.f, 0.125, 30.f, 0.1f},
        {1.f, 0.5f, 0.5, 30.f, 0.1f},
        {1.f, 1.f, 0.75, -30.f, 0.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("speed " + std::to_string(c.speed) + ", multiplier " + std::to_string(c.multiplier));
        test::TestWorld world(1.f / 120.f);
        Rig r = MakeRig(world);
        r.animator->SetFloat("speed", c.speed);
        r.animator->SetFloat("AnimationMultiplier", c.multiplier);
        world.Advance(c.seconds);
        EXPECT_NEAR(Swing(*r.leftLeg), c.leftSwing, 0.5f);
        EXPECT_NEAR(Swing(*r.rightLeg), -c.leftSwing, 0.5f);
        EXPECT_NEAR(r.body->localPosition().y, 1.f + c.bob, 0.002f);
    }
}

TEST(Animator, StandingStillRestsEveryPartAtItsStartingPose) {
    test::TestWorld world;
    Rig r = MakeRig(world);
    r.animator->SetFloat("speed", 1.f);
    world.Advance(0.3);
    EXPECT_GT(std::fabs(Swing(*r.leftLeg)), 1.f);
    r.animator->SetFloat("speed", 0.f);
    world.Step(1);
    EXPECT_NEAR(Swing(*r.leftLeg), 0.f, 1e-4f);
    EXPECT_NEAR(Swing(*r.rightLeg), 0.f, 1e-4f);
    EXPECT_EQ(r.body->localPosition(), Vec3(0.f, 1.f, 0.f));
}

} // namespace
} // namespace meadow
