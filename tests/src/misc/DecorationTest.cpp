/*
 * Runs small decorative components in worlds stepped at 0.02 s a frame and checks their motion
 * against rate times time, or their random choices against the allowed range. A test builds its
 * objects, adds the component once the parts it works on are in place, steps the world and reads
 * back the transform, material or rigid body. Several tests also read the diagnostic log, to tell
 * a component that reports a missing part from one that stays silent. Each test makes its own
 * world, but random numbers and the clock are reached through static calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/Random.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/time/Time.h"
#include "src/misc/LookAtCameraConstantRotation.h"
#include "src/misc/MoveTexture.h"
#include "src/misc/RandomForceOvertime.h"
#include "src/misc/RandomScale.h"
#include "src/misc/Rotator.h"
#include "tests/support/TestWorld.h"

namespace meadow::test {
namespace {

std::shared_ptr<Material> Plain() { return std::make_shared<Material>(nullptr); }

TEST(MoveTexture, ScrollsTheSecondMaterialsOwnCopyByMinusThreePerSecond) {
    TestWorld w(0.02f);
    auto shared = Plain();
    auto first = Plain();
    GameObject* belt = w.Create("belt");
    // Both renderers hold the same two material objects, so the mover must write to this
    // renderer's own copy or the other belt would scroll along.
    auto* renderer = belt->AddComponent<MeshRenderer>([&](MeshRenderer& r) { r.sharedMaterials = {first, shared}; });
    GameObject* other = w.Create("other belt");
    other->AddComponent<MeshRenderer>([&](MeshRenderer& r) { r.sharedMaterials = {first, shared}; });
    belt->AddComponent<MoveTexture>();

    w.Step(100);  // 2 s
    const Vec2 offset = renderer->materials()[1]->GetTextureOffset("_MainTex");
    EXPECT_NEAR(offset.x, 0.f, 1e-6f);
    EXPECT_NEAR(offset.y, -6.f, 1e-3f);
    // Neither the first material nor the one another renderer shares moved.
    EXPECT_EQ(renderer->materials()[0]->GetTextureOffset("_MainTex"), Vec2::zero());
    EXPECT_EQ(shared->GetTextureOffset("_MainTex"), Vec2::zero());
    EXPECT_TRUE(w.log().diag().empty());

    w.Step(500);  // 10 s more, no wrapping
    EXPECT_NEAR(renderer->materials()[1]->GetTextureOffset("_MainTex").y, -36.f, 1e-2f);
}

TEST(MoveTexture, ARendererWithTooFewMaterialsIsReportedOnceAndLeftAlone) {
    struct Case {
        const char* label;
        int materials;
        bool renderer;
    };
    // The second material is the one that scrolls, so a single material is already too few.
    for (const Case& c : {Case{"one material", 1, true}, Case{"no material", 0, true}, Case{"no renderer", 0, false}}) {
        SCOPED_TRACE(c.label);
        TestWorld w(0.02f);
        GameObject* belt = w.Create("short belt");
        MeshRenderer* renderer = nullptr;
        if (c.renderer) {
            renderer = belt->AddComponent<MeshRenderer>([&](MeshRenderer& r) {
                for (int i = 0; i < c.materials; ++i) r.sharedMaterials.push_back(Plain());
            });
        }
        auto* mover = belt->AddComponent<MoveTexture>();
        // One second is 50 frames, so a report made in each frame would give 50 matches instead of
        // 1.
        w.Advance(1.0);
        int reports = 0;
        for (const auto& line : w.log().diag()) reports += line.text.find("short belt") != std::string::npos;
        EXPECT_EQ(reports, 1);
        EXPECT_EQ(mover->offset(), 0.f);
        if (renderer && c.materials > 0) {
            EXPECT_EQ(renderer->materials()[0]->GetTextureOffset("_MainTex"), Vec2::zero());
        }
    }
}

TEST(Rotator, TurnsAboutItsOwnAxisWhateverItsParent) {
    TestWorld w(0.02f);
    GameObject* stand = w.Create("stand");
    stand->transform().SetRotation(Quat::Euler(0.f, 0.f, 90.f));  // local up now points along world -x
    GameObject* fan = w.Create("fan", &stand->transform());
    // The fan's own up now lies along world +z, the stand's along -x and the world's along +y.
    // With three different axes, a turn about the wrong one fails the checks below.
    fan->transform().SetLocalRotation(Quat::Euler(90.f, 0.f, 0.f));
    fan->AddComponent<Rotator>([](Rotator& r) {
        r._axis = Vec3::up();
        r._speed = 45.f;
    });
    const Vec3 axisBefore = fan->transform().up();
    // A turn multiplied on the right of this rotation goes about the fan's own axis; on the left
    // it would go about the stand's. 45 degrees a second for 2 s gives the 90 expected.
    const Quat start = fan->transform().localRotation();
    w.Step(100);  // 2 s
    // A quarter turn about its own up axis, which itself stays put.
    EXPECT_NEAR(Quat::Angle(fan->transform().localRotation(), start * Quat::AngleAxis(90.f, Vec3::up())), 0.f, 0.05f);
    EXPECT_NEAR(Vec3::Angle(fan->transform().up(), axisBefore), 0.f, 0.05f);
}

TEST(RandomScale, PicksOneEvenSizeBetweenSevenTenthsAndOneAndAFifth) {
    TestWorld w(0.02f);
    float smallest = 10.f, largest = 0.f;
    for (int i = 0; i < 200; ++i) {
        GameObject* bush = w.Create("bush");
        // Starting at 3 shows that the size is set, not multiplied: 3 times 0.7 to 1.2 would come
        // out between 2.1 and 3.6.
        bush->transform().SetLocalScale(Vec3(3.f, 3.f, 3.f));
        bush->AddComponent<RandomScale>();
    }
    w.Step(1);
    std::vector<Vec3> first;
    for (const auto& root : w.scene().roots()) {
        const Vec3 s = root->transform().localScale();
        EXPECT_EQ(s.x, s.y);
        EXPECT_EQ(s.x, s.z);
        smallest = std::fmin(smallest, s.x);
        largest = std::fmax(largest, s.x);
        first.push_back(s);
    }
    EXPECT_GE(smallest, 0.7f);
    EXPECT_LE(largest, 1.2f);
    // Each margin is a tenth of the range, which is 0.5 wide. With even draws, the chance that 200
    // bushes miss a given margin is 0.9 to the power 200, below one in a billion.
    EXPECT_LT(smallest, 0.75f);  // the whole range is used
    EXPECT_GT(largest, 1.15f);
    w.Step(30);
    std::size_t i = 0;
    // No object is added or removed between the two passes, so index i meets the same bush again.
    for (const auto& root : w.scene().roots()) EXPECT_EQ(root->transform().localScale(), first[i++]);
}

// Free of gravity and drag, a body's velocity changes only when it is kicked.
TEST(RandomForceOvertime, KicksAtOnceThenEveryPeriodDrawnOnceBetweenOneAndTwo) {
    TestWorld w(0.02f);
    GameObject* balloon = w.Create("balloon");
    balloon->AddComponent<SphereCollider>();
    auto* rb = balloon->AddComponent<Rigidbody>([](Rigidbody& r) {
        r.SetUseGravity(false);
        r.SetMass(50.f);  // the mass plays no part
        // Well above 10, so the body's own cap cannot hide a spin that breaks the limit checked
        // below.
        r.SetMaxAngularVelocity(100.f);
    });
    auto* kicker = balloon->AddComponent<RandomForceOvertime>();
    // Read before the first step, so the period must already be drawn when the component is added.
    const float p = kicker->period();
    EXPECT_GE(p, 1.f);
    EXPECT_LE(p, 2.f);

    std::vector<double> kicks;
    Vec3 last = rb->velocity();
    // 400 frames are 8 s. At the longest period of 2 s the kicks fall near 0.02, 2.02, 4.02 and
    // 6.02, which are the four asked for below.
    for (int frame = 0; frame < 400; ++frame) {
        w.Step(1);
        const Vec3 v = rb->velocity();
        if (!(v == last)) kicks.push_back(Time::timeAsDouble());
        last = v;
        EXPECT_LE(v.magnitude(), 7.0001f);
        EXPECT_LE(rb->angularVelocity().magnitude(), 10.0001f);
    }
    ASSERT_GE(kicks.size(), 4u);
    EXPECT_NEAR(kicks[0], 0.02, 1e-6) << "the first kick comes in the first frame";
    // A kick can only fall on a frame, so a gap may differ from the period by up to one frame of
    // 0.02 s, plus rounding.
    for (std::size_t i = 1; i < kicks.size(); ++i) EXPECT_NEAR(kicks[i] - kicks[i - 1], p, 0.021);
    EXPECT_EQ(kicker->period(), p);
}

// Its draws leave the game's random sequence as it was.
TEST(RandomForceOvertime, DrawsNothingFromThePlaysSequence) {
    TestWorld w(0.02f);
    GameObject* balloon = w.Create("balloon");
    balloon->AddComponent<SphereCollider>();
    auto* rb = balloon->AddComponent<Rigidbody>([](Rigidbody& r) { r.SetUseGravity(false); });
    // The first two values after the seed are noted and the sequence is set back. A draw on
    // creation would shift the first value, and a draw during the kicks the second.
    Random::Seed(3);
    const float first = Random::value(), second = Random::value();
    Random::Seed(3);
    balloon->AddComponent<RandomForceOvertime>();
    EXPECT_EQ(Random::value(), first);
    w.Advance(3.0);
    EXPECT_NE(rb->velocity(), Vec3::zero()) << "it kicked";
    EXPECT_EQ(Random::value(), second);
}

// It kicks the body on its own object only: bodies on its parent and its child stay still,
// and its own object, with none, neither moves nor complains, while a kicker beside it with a
// body of its own kicks that one.
TEST(RandomForceOvertime, WithoutABodyItDoesNothing) {
    TestWorld w(0.02f);
    auto still = [&](const char* name, Transform* parent, Vec3 at) {
        GameObject* o = w.Create(name, parent);
        o->transform().SetLocalPosition(at);
        o->AddComponent<SphereCollider>();
        return o->AddComponent<Rigidbody>([](Rigidbody& r) { r.SetUseGravity(false); });
    };
    Rigidbody* cart = still("cart", nullptr, {});
    GameObject* rock = w.Create("rock", &cart->transform());
    Rigidbody* pebble = still("pebble", &rock->transform(), {5.f, 0.f, 0.f});
    rock->AddComponent<RandomForceOvertime>();
    Rigidbody* boulder = still("boulder", nullptr, {0.f, 0.f, 20.f});
    boulder->gameObject().AddComponent<RandomForceOvertime>();
    w.Advance(5.0);
    EXPECT_NE(boulder->velocity(), Vec3::zero());
    for (const Rigidbody* body : {cart, pebble}) {
        EXPECT_EQ(body->velocity(), Vec3::zero()) << body->gameObject().name;
        EXPECT_EQ(body->angularVelocity(), Vec3::zero()) << body->gameObject().name;
    }
    EXPECT_EQ(rock->transform().position(), Vec3::zero());
    // A missing body is an accepted setup: unlike MoveTexture without a renderer, it leaves no
    // diagnostic line.
    EXPECT_TRUE(w.log().diag().empty());
}

TEST(LookAtCameraConstantRotation, KeepsTheCamerasStartingRotationAfterTheCameraAndParentTurn) {
    TestWorld w(0.02f);
    GameObject* cam = w.Create("Main Camera");
    cam->tag = "MainCamera";
    // The camera is tagged and turned before the label exists, because this starting rotation is
    // the one the label must hold.
    cam->transform().SetRotation(Quat::Euler(40.f, 20.f, 0.f));
    cam->AddComponent<Camera>();
    GameObject* sheep = w.Create("sheep");
    GameObject* label = w.Create("label", &sheep->transform());
    label->AddComponent<LookAtCameraConstantRotation>();
    w.Step(1);
    const Quat start = Quat::Euler(40.f, 20.f, 0.f);
    EXPECT_NEAR(Quat::Angle(label->transform().rotation(), start), 0.f, 0.01f);

    cam->transform().SetRotation(Quat::Euler(10.f, -70.f, 0.f));
    // Turning the parent would carry the label round with it, so the component has to write the
    // world rotation again in a later frame.
    sheep->transform().SetRotation(Quat::Euler(0.f, 135.f, 0.f));
    w.Step(2);
    EXPECT_NEAR(Quat::Angle(label->transform().rotation(), start), 0.f, 0.01f);
}

} // namespace
} // namespace meadow::test
