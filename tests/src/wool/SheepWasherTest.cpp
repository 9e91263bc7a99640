/*
 * Times a sheep's way through the washer against the game clock: a full sheep is taken when the
 * shaving rate has elapsed and the machine has room, and its dummy jumps to a start point, slides
 * to the shaving point, loses its wool and is thrown out at the end. The times come from one
 * helper that steps the world until a condition holds, so a test chains its calls in the order of
 * the path. Wool bursts and water effects are pooled objects, found by scanning the scene.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "src/feedback/PoolManager.h"
#include "src/feedback/PoolObject.h"
#include "src/herd/DummySheep.h"
#include "src/herd/Sheep.h"
#include "src/wool/ShavingMachine.h"
#include "src/wool/SheepWasher.h"
#include "tests/src/wool/WoolTestKit.h"

namespace meadow {
namespace {

using test::MachineRig;
using test::ShearingRig;
using test::WasherRig;

constexpr Vec3 kMachineAt{30.f, 0.f, 30.f};
// Exact in binary, so times summed frame by frame land on round numbers.
constexpr float kFrame = 1.f / 64.f;

class SheepWasherTest : public ::testing::Test {
protected:
    test::TestWorld w{kFrame};
    ShearingRig rig{w};
    MachineRig machine{w, kMachineAt, 20, 10, nullptr};
    ShavingMachine* shaving = machine.machine;

    bool Hidden(const Sheep* s) const { return !s->gameObject().activeSelf(); }
    // Steps until `done` holds after a frame; the game time then, or -1 after `seconds`.
    float TimeWhen(double seconds, const std::function<bool()>& done) {
        // Running out of time gives -1, which a caller can tell from a real time because that is
        // above 0. At 64 frames a second, 2.0 seconds are 128 frames.
        for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) {
            w.Step();
            if (done()) return Time::time();
        }
        return -1.f;
    }
    std::vector<PoolObject*> Bursts() {
        std::vector<PoolObject*> out;
        // The flag brings in inactive objects too, so effects resting in the pool are found; the
        // particle system tells them from other pooled objects.
        for (PoolObject* p : w.scene().FindObjectsOfType<PoolObject>(true))
            if (p->GetComponent<ParticleSystem>()) out.push_back(p);
        return out;
    }
    bool BurstShowing() {
        for (PoolObject* p : Bursts())
            if (p->gameObject().activeSelf()) return true;
        return false;
    }
};

TEST_F(SheepWasherTest, TheFirstSheepIsTakenOnceTheRateHasPassedSinceTheStart) {
    WasherRig washer{w, rig, shaving, 0.5f};
    EXPECT_NEAR(washer.washer->overlapRadius(), 8.f * 0.8660254f, 1e-4f);
    Sheep* sheep = rig.AddSheep({-2.f, 0.f, 0.f}, true);
    const float taken = TimeWhen(2.0, [&] { return Hidden(sheep); });
    // The rate of 0.5 is 32 frames of 1/64 second, a sum with no rounding error, so the sheep goes
    // in the 32nd frame exactly.
    EXPECT_FLOAT_EQ(taken, 0.5f);
    EXPECT_FLOAT_EQ(washer.washer->lastTimeShaved(), taken);
}

TEST_F(SheepWasherTest, TwoFullSheepAreTakenTheRateApartNearestFirst) {
    WasherRig washer{w, rig, shaving, 0.5f};
    Sheep* far = rig.AddSheep({-4.f, 0.f, 0.f}, true);
    // The nearer one is added second, so being first in the scene cannot explain why it goes
    // first.
    Sheep* near = rig.AddSheep({0.f, 0.f, 2.f}, true);
    const float first = TimeWhen(2.0, [&] { return Hidden(near) || Hidden(far); });
    ASSERT_TRUE(Hidden(near));
    EXPECT_FALSE(Hidden(far));
    const float second = TimeWhen(2.0, [&] { return Hidden(far); });
    EXPECT_FLOAT_EQ(second - first, 0.5f) << "in the first frame at which the rate has passed again";
}

TEST_F(SheepWasherTest, AFullMachineOrAHungrySheepMeansNothingIsTaken) {
    WasherRig washer{w, rig, shaving, 0.25f};
    Sheep* hungry = rig.AddSheep({0.f, 0.f, 2.f}, false);
    Sheep* full = rig.AddSheep({-3.f, 0.f, 0.f}, true);
    shaving->AddWool(20.f);
    // Twelve times the rate of 0.25 passes, so a refusal cannot be put down to the timer.
    w.Advance(3.0);
    EXPECT_FALSE(Hidden(full)) << "long past the rate, but the machine is full";
    EXPECT_EQ(rig.DummiesInUse(), 0);

    // A save name of its own keeps this machine's upgrade level apart from the full one's.
    MachineRig empty{w, {-30.f, 0.f, 30.f}, 20, 10, nullptr, "empty_machine_level"};
    // The washer is handed the other machine while running, and the sheep refused so far must now
    // go, which ties the refusal to the full machine.
    washer.washer->_shavingMachine = empty.machine;
    const float taken = TimeWhen(1.0, [&] { return Hidden(full); });
    EXPECT_GT(taken, 0.f);
    w.Advance(3.0);
    EXPECT_FALSE(Hidden(hungry));
    EXPECT_EQ(rig.DummyOf(hungry), nullptr);
}

TEST_F(SheepWasherTest, TheDummyJumpsOnSlidesToTheShavingPointWhereTheWoolBurstsAndOutAtTheEnd) {
    // The long rate makes the last slide slow enough to measure. After the taking, the dummy is on
    // the start point at 1.3 s, the wool bursts at 1.8 s and the throw comes at 2.8 s.
    WasherRig washer{w, rig, shaving, 5.f};
    Sheep* sheep = rig.AddSheep({-2.f, 0.f, 1.f}, true);
    const float taken = TimeWhen(6.0, [&] { return Hidden(sheep); });
    ASSERT_GT(taken, 0.f);
    DummySheep* dummy = rig.DummyOf(sheep);
    ASSERT_NE(dummy, nullptr);
    EXPECT_TRUE(dummy->thisRigidbody->isKinematic());

    // Up and onto the start point, turning to its rotation on the way.
    float highest = 0.f;
    const float onStart = TimeWhen(2.0, [&] {
        // The peak is recorded inside the condition because that runs after each frame; the points
        // of the path lie at height 1, so a top above 2 needs a real jump.
        highest = std::max(highest, dummy->transform().position().y);
        return Vec3::Distance(dummy->transform().position(), washer.startPoint->position()) < 1e-3f;
    });
    // Within a couple of frames: the ease brings it in slowly at the end.
    EXPECT_NEAR(onStart - taken, 1.3f, 2.f * kFrame);
    EXPECT_GT(highest, 2.f) << "an arc, not a slide";
    EXPECT_LT(Quat::Angle(dummy->transform().rotation(), washer.startPoint->rotation()), 0.1f);

    const float burst = TimeWhen(2.0, [&] { return BurstShowing(); });
    EXPECT_NEAR(burst - taken, 1.8f, kFrame);
    // At most one frame's slide (2 units a second) past it.
    EXPECT_LT(Vec3::Distance(dummy->transform().position(), washer.shavePoint->position()), 2.f * kFrame + 1e-4f);
    EXPECT_TRUE(dummy->_noWool->activeSelf()) << "shorn at the shaving point";
    std::vector<PoolObject*> bursts = Bursts();
    // Inactive effects are counted as well, so a single entry means one wool burst and no water.
    ASSERT_EQ(bursts.size(), 1u);
    EXPECT_EQ(bursts[0]->transform().parent(), washer.washer->transform().parent());
    EXPECT_LT(Vec3::Distance(bursts[0]->transform().position(), washer.woolPlace->position()), 1e-4f);
    EXPECT_EQ(shaving->currentWool(), 0) << "the wool goes in at the end of the path";

    // The last slide takes a fifth of the rate: 1 s.
    const float thrown = TimeWhen(2.0, [&] { return !dummy->thisRigidbody->isKinematic(); });
    EXPECT_NEAR(thrown - burst, 1.f, kFrame);
    EXPECT_GE(shaving->currentWool(), 3);
    EXPECT_LE(shaving->currentWool(), 6);
    EXPECT_EQ(dummy->gameObject().layer(), rig.layers.onlyGround);
    EXPECT_GT(dummy->thisRigidbody->velocity().x, 3.f) << "thrown along the end point's forward";

    // The burst goes back to the pool 1.5 s after it came.
    const float back = TimeWhen(2.0, [&] { return !BurstShowing(); });
    EXPECT_NEAR(back - burst, 1.5f, kFrame);
    EXPECT_EQ(bursts[0]->transform().parent(), &rig.pool->transform());

    const float landed = TimeWhen(5.0, [&] { return !Hidden(sheep); });
    ASSERT_GT(landed, 0.f);
    EXPECT_FALSE(sheep->isFull());
    EXPECT_GT(sheep->transform().position().x, 6.f);
    EXPECT_EQ(rig.DummiesInUse(), 0);
}

TEST_F(SheepWasherTest, WoolArrivingAtAFullMachineIsLostButTheSheepStillComesOutShorn) {
    WasherRig washer{w, rig, shaving, 0.25f};
    Sheep* sheep = rig.AddSheep({-2.f, 0.f, 0.f}, true);
    // The sheep must be taken before the machine is filled, since a full one refuses it.
    ASSERT_GT(TimeWhen(1.0, [&] { return Hidden(sheep); }), 0.f);
    shaving->AddWool(20.f);
    ASSERT_GT(TimeWhen(8.0, [&] { return !Hidden(sheep); }), 0.f);
    EXPECT_EQ(shaving->currentWool(), 20);
    EXPECT_FALSE(sheep->isFull());
    EXPECT_EQ(rig.DummiesInUse(), 0);
}

TEST_F(SheepWasherTest, TheWaterEffectComesOnlyWhenAskedAndGoesBackAfterHalfASecond) {
    WasherRig washer{w, rig, shaving, 0.25f};
    washer.washer->EnableWaterParticles();
    // No frame is stepped in between, so the effect has to appear within the call itself.
    std::vector<PoolObject*> bursts = Bursts();
    ASSERT_EQ(bursts.size(), 1u);
    EXPECT_LT(Vec3::Distance(bursts[0]->transform().position(), washer.waterPlace->position()), 1e-4f);
    const float start = Time::time();
    const float back = TimeWhen(2.0, [&] { return !BurstShowing(); });
    EXPECT_NEAR(back - start, 0.5f, kFrame);
}

}  // namespace
}  // namespace meadow
