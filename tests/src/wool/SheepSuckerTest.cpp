/*
 * Follows sheep through the sucker frame by frame: a full sheep in reach is hidden and replaced by
 * a pooled dummy, which flies to the throat, drops into the tank, is shorn there and thrown out,
 * and the sheep reappears where the dummy lands. The fixture supplies the world, herd and shaving
 * machine, while each test builds its own sucker and steps the world by hand. Shared state is the
 * machine's wool, which gates the search, and the count of dummies in transit, which goes with the
 * particles.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/GameObject.h"
#include "src/feedback/PoolManager.h"
#include "src/herd/DummySheep.h"
#include "src/herd/Sheep.h"
#include "src/wool/ShavingMachine.h"
#include "src/wool/SheepSucker.h"
#include "tests/src/wool/WoolTestKit.h"

namespace meadow {
namespace {

using test::MachineRig;
using test::ShearingRig;
using test::SuckerRig;

// Far from the sucker and out of its reach.
constexpr Vec3 kMachineAt{30.f, 0.f, 30.f};

class SheepSuckerTest : public ::testing::Test {
protected:
    // The helpers below turn seconds into frames with a factor of 60, so this step and that factor
    // have to change together.
    test::TestWorld w{1.f / 60.f};
    ShearingRig rig{w};
    MachineRig machine{w, kMachineAt, 20, 10, nullptr};
    ShavingMachine* shaving = machine.machine;

    bool Hidden(const Sheep* s) const { return !s->gameObject().activeSelf(); }
    // Runs frames until every dummy is back in the pool; false when that takes longer than
    // `seconds`.
    bool RunUntil(double seconds, const std::function<bool()>& done) {
        // The condition is tested after a step, so one that already holds still costs a frame; 3.0
        // seconds allow 180 frames.
        for (int i = 0; i < static_cast<int>(seconds * 60.0); ++i) {
            w.Step();
            if (done()) return true;
        }
        return false;
    }
    bool RunUntilAllLanded(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60.0); ++i) {
            w.Step();
            // No dummy in use also describes a world where nothing was taken yet, so call this
            // once a dummy is under way.
            if (rig.DummiesInUse() == 0) return true;
        }
        return false;
    }
};

TEST_F(SheepSuckerTest, ReachIsHalfTheSphereTimesTheScaleLengthAroundWhereItWasMade) {
    SuckerRig s{w, rig, shaving, {1.f, 0.f, 2.f}, 8.f};
    // A scale of (1, 1, 1) has length 1.732, and half of that times the radius 8 gives a reach of
    // about 6.93. The sheep placed up to 6 units away in the other tests rely on this.
    EXPECT_NEAR(s.sucker->overlapRadius(), 8.f * 0.8660254f, 1e-4f);
    s.sucker->transform().SetPosition({50.f, 0.f, 50.f});
    EXPECT_EQ(s.sucker->overlapPosition(), (Vec3{1.f, 0.f, 2.f})) << "the search centre stays where it was";
    EXPECT_EQ(s.sucker->lookPosition(), s.defaultLook->position());
}

TEST_F(SheepSuckerTest, ASuckedSheepGoesThroughTheTankAndLandsShornOnTheMeadow) {
    SuckerRig s{w, rig, shaving};
    Sheep* sheep = rig.AddSheep({3.f, 0.f, 0.f}, true);
    w.Step();
    ASSERT_TRUE(Hidden(sheep));
    DummySheep* dummy = rig.DummyOf(sheep);
    ASSERT_NE(dummy, nullptr);
    EXPECT_EQ(s.sucker->dummySheepCount(), 1);
    EXPECT_TRUE(s.particles->isPlaying());

    // It flies to the throat at 10 units a second and vanishes there.
    const float start = Vec3::Distance(dummy->transform().position(), s.throat->position());
    int frames = 0;
    while (s.sucks == 0 && frames < 120) {
        w.Step();
        ++frames;
    }
    EXPECT_EQ(s.sucks, 1);
    // Arrival counts from a squared distance of 0.5, which is 0.707 units. At 10 units a second a
    // frame covers 1/6 unit, hence 6 frames a unit: from 4.24 units away it takes about 21.
    EXPECT_NEAR(static_cast<float>(frames), (start - 0.707f) * 6.f, 2.f);
    EXPECT_FALSE(dummy->gameObject().activeSelf());

    // Then it drops into the tank with the wool going to the machine, is shorn and thrown out.
    bool seenInTank = false, seenShorn = false, seenThrown = false;
    for (int i = 0; i < 240 && sheep && Hidden(sheep); ++i) {
        w.Step();
        if (!dummy->gameObject().activeSelf()) continue;
        const Vec3 p = dummy->transform().position();
        // The box spans the inside of the tank, whose walls have their inner faces at x 3 and 5
        // and whose floor ends at y 0.6, with a little room above the wall tops at 2.5.
        const bool inTank = p.x > 3.f && p.x < 5.f && p.y > 0.5f && p.y < 2.6f;
        // The flight to the throat is kinematic, so a free body inside the box means the dummy was
        // dropped there and is not just passing.
        seenInTank |= inTank && !dummy->thisRigidbody->isKinematic();
        seenShorn |= inTank && dummy->_noWool->activeSelf();
        seenThrown |= dummy->gameObject().layer() == rig.layers.onlyGround;
    }
    EXPECT_TRUE(seenInTank);
    EXPECT_TRUE(seenShorn);
    EXPECT_TRUE(seenThrown);
    ASSERT_FALSE(Hidden(sheep)) << "the sheep is back where its dummy landed";
    EXPECT_FALSE(sheep->isFull());
    EXPECT_FLOAT_EQ(sheep->foodAmount(), 0.f);
    EXPECT_GT(sheep->transform().position().x, 5.5f) << "thrown out along +x, past the tank";
    EXPECT_FLOAT_EQ(sheep->transform().position().y, 0.f);
    // A shorn sheep yields between 3 and 6 units, so the test pins the range and not a number.
    EXPECT_GE(shaving->currentWool(), 3);
    EXPECT_LE(shaving->currentWool(), 6);
    EXPECT_EQ(s.sucker->dummySheepCount(), 0);
    EXPECT_FALSE(s.particles->isPlaying());
    EXPECT_EQ(rig.DummiesInUse(), 0);
}

TEST_F(SheepSuckerTest, AFullMachineStopsTheSearchAndTheTube) {
    SuckerRig s{w, rig, shaving, {}, 8.f, 100.f};
    // The machine holds 20 at its starting level, so this fills it to the brim before the sheep
    // exists.
    shaving->AddWool(20.f);
    ASSERT_TRUE(shaving->isFull());
    Sheep* sheep = rig.AddSheep({3.f, 0.f, 3.f}, true);
    const Quat before = s.pivot->rotation();
    w.Step(30);
    EXPECT_FALSE(Hidden(sheep));
    EXPECT_EQ(rig.DummiesInUse(), 0);
    EXPECT_EQ(s.sucker->lookTarget(), nullptr);
    EXPECT_EQ(s.pivot->rotation(), before);
}

TEST_F(SheepSuckerTest, OfTwoAtTheSameDistanceTheFirstFoundGoesNowAndTheOtherNextFrame) {
    SuckerRig s{w, rig, shaving};
    Sheep* first = rig.AddSheep({3.f, 0.f, 0.f}, true);
    Sheep* second = rig.AddSheep({-3.f, 0.f, 0.f}, true);
    // Both are 3 units away, so the order of discovery decides, and one sheep per frame is the
    // limit being shown.
    w.Step();
    EXPECT_TRUE(Hidden(first));
    EXPECT_FALSE(Hidden(second));
    w.Step();
    EXPECT_TRUE(Hidden(second));
    EXPECT_EQ(s.sucker->dummySheepCount(), 2);
    EXPECT_NE(rig.DummyOf(first), rig.DummyOf(second));
}

TEST_F(SheepSuckerTest, ASheepThatIsNotFullIsPassedOverEvenWhenNearest) {
    SuckerRig s{w, rig, shaving};
    Sheep* hungry = rig.AddSheep({1.f, 0.f, 0.f}, false);
    Sheep* full = rig.AddSheep({5.f, 0.f, 0.f}, true);
    w.Step();
    EXPECT_TRUE(Hidden(full));
    EXPECT_EQ(s.sucker->lookPosition(), (Vec3{5.f, 0.f, 0.f}));
    w.Step(60);
    EXPECT_FALSE(Hidden(hungry));
    EXPECT_EQ(rig.DummyOf(hungry), nullptr);
}

TEST_F(SheepSuckerTest, ASheepAlmostAtTheThroatArrivesInTheFrameItIsTaken) {
    struct Case {
        float x;
        bool arrivesAtOnce;
    };
    // Squared distances 0.49 and 0.5041 either side of 0.5.
    const Case cases[] = {{0.7f, true}, {0.71f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        SuckerRig s{w, rig, shaving, {0.f, 0.f, 10.f * c.x}};
        // The rig puts the throat 3 units above the sucker, too far for this case; moved down, it
        // leaves c.x as the whole distance.
        s.throat->SetPosition(s.sucker->transform().position());
        Sheep* sheep = rig.AddSheep(s.sucker->transform().position() + Vec3{c.x, 0.f, 0.f}, true);
        w.Step();
        ASSERT_TRUE(Hidden(sheep));
        EXPECT_EQ(s.sucks, c.arrivesAtOnce ? 1 : 0);
        EXPECT_EQ(rig.DummyOf(sheep)->gameObject().activeSelf(), !c.arrivesAtOnce);
        // One frame brings the second case from 0.71 to about 0.543 units, whose square 0.295 is
        // below 0.5. In the first case the count must stay at 1.
        w.Step();
        EXPECT_EQ(s.sucks, 1) << "the step from 0.71 reaches the throat";
        // The scene keeps the sucker after its rig goes out of scope. Left active, it would sit
        // 0.1 units from the next one and compete for the same sheep.
        s.sucker->gameObject().SetActive(false);
    }
}

TEST_F(SheepSuckerTest, TheParticlesRunFromTheFirstSuckUntilTheLastThrow) {
    SuckerRig s{w, rig, shaving};
    Sheep* a = rig.AddSheep({3.f, 0.f, 0.f}, true);
    Sheep* b = rig.AddSheep({0.f, 0.f, 6.f}, false);
    w.Step();
    ASSERT_TRUE(Hidden(a));
    ASSERT_TRUE(s.particles->isPlaying());
    w.Step(20);
    b->Show(b->transform().position(), Quat::identity(), true);
    int most = 0, lastCount = 2;
    bool firstOutWhileSecondIn = false;
    for (int i = 0; i < 300 && (s.sucker->dummySheepCount() > 0 || most == 0); ++i) {
        w.Step();
        const int n = s.sucker->dummySheepCount();
        most = std::max(most, n);
        // A fall from 2 to 1 marks the first dummy leaving while the second is still inside, the
        // moment at which stopping the particles would be too early.
        firstOutWhileSecondIn |= lastCount == 2 && n == 1;
        lastCount = n;
        EXPECT_EQ(s.particles->isPlaying(), n > 0) << "frame " << i << " with " << n << " in transit";
    }
    EXPECT_EQ(most, 2);
    EXPECT_TRUE(firstOutWhileSecondIn);
    EXPECT_EQ(s.sucker->dummySheepCount(), 0);
    EXPECT_FALSE(s.particles->isPlaying());
}

TEST_F(SheepSuckerTest, WoolArrivingAtAFullMachineIsLostButTheSheepStillComesOutShorn) {
    SuckerRig s{w, rig, shaving};
    Sheep* sheep = rig.AddSheep({3.f, 0.f, 0.f}, true);
    Sheep* waiting = rig.AddSheep({-3.f, 0.f, 3.f}, false);
    w.Step();
    ASSERT_TRUE(Hidden(sheep));
    shaving->AddWool(20.f);  // filled by someone else while the dummy flies
    waiting->Show(waiting->transform().position(), Quat::identity(), true);
    ASSERT_TRUE(RunUntilAllLanded(10.0));
    EXPECT_EQ(shaving->currentWool(), 20);
    EXPECT_FALSE(Hidden(sheep));
    EXPECT_FALSE(sheep->isFull());
    EXPECT_FALSE(Hidden(waiting)) << "nothing new is taken while the machine is full";
    EXPECT_FALSE(s.particles->isPlaying());
}

TEST_F(SheepSuckerTest, TheTubeAimsOneFrameBehindAndKeepsTheLastSheepsPosition) {
    // Fast enough that every frame's turn completes, so the aim can be read off the tube.
    SuckerRig s{w, rig, shaving, {}, 8.f, 1000.f};
    auto aim = [&](Vec3 at) { return (at - s.pivot->position()).normalized(); };
    auto forward = [&] { return s.pivot->forward(); };
    w.Step();
    EXPECT_LT(Vec3::Distance(forward(), aim(s.defaultLook->position())), 1e-4f);

    Sheep* sheep = rig.AddSheep({5.f, 0.f, 2.f}, true);
    const Vec3 seen = sheep->transform().position();
    w.Step();
    ASSERT_TRUE(Hidden(sheep));
    EXPECT_LT(Vec3::Distance(forward(), aim(s.defaultLook->position())), 1e-4f)
        << "in the frame the sheep is found the tube still aims at the previous point";
    w.Step();
    EXPECT_LT(Vec3::Distance(forward(), aim(seen)), 1e-4f);
    w.Step(30);
    EXPECT_EQ(s.sucker->lookTarget(), nullptr);
    EXPECT_LT(Vec3::Distance(forward(), aim(seen)), 1e-4f) << "no sheep in reach: it keeps the last one's position";
}

TEST_F(SheepSuckerTest, ADummyThatLandsEarlyIsLeftAloneEvenWhenAnotherTripTakesIt) {
    SuckerRig s{w, rig, shaving};
    Sheep* first = rig.AddSheep({3.f, 0.f, 0.f}, true);
    // Far enough that its flight and the pause at the throat outlast what is left of the first
    // trip's time in the tank (at most 0.7 s): about 0.6 s and at least 0.2 s.
    Sheep* second = rig.AddSheep({-6.f, 0.f, 0.f}, false);
    w.Step();
    DummySheep* dummy = rig.DummyOf(first);
    ASSERT_NE(dummy, nullptr);
    // In the tank it bounces out over the wall and lands on the meadow.
    ASSERT_TRUE(
        RunUntil(3.0, [&] { return dummy->gameObject().activeSelf() && !dummy->thisRigidbody->isKinematic(); }));
    // Read here, before the second trip, so that the later difference is the wool added since.
    const int woolOfFirst = shaving->currentWool();
    Collision ground;
    ground.gameObject = rig.ground;
    // Calling the handler directly ends the trip at a chosen moment, while the first trip's time
    // in the tank is still running, instead of waiting for a real bounce.
    dummy->OnCollisionEnter(ground);
    ASSERT_FALSE(Hidden(first));
    // The same dummy, back in the pool, is the one the next sheep gets.
    second->Show(second->transform().position(), Quat::identity(), true);
    w.Step();
    ASSERT_EQ(rig.DummyOf(second), dummy);
    // Until it reaches the tank on its new trip nothing shears it.
    for (int i = 0; i < 120 && (dummy->thisRigidbody->isKinematic() || !dummy->gameObject().activeSelf()); ++i) {
        EXPECT_TRUE(dummy->_wool->activeSelf()) << "frame " << i;
        EXPECT_EQ(dummy->gameObject().layer(), rig.layers.dummySheep) << "frame " << i;
        w.Step();
    }
    ASSERT_TRUE(RunUntilAllLanded(10.0));
    EXPECT_FALSE(Hidden(second));
    EXPECT_FALSE(second->isFull());
    EXPECT_GT(second->transform().position().x, 5.5f);
    EXPECT_GE(shaving->currentWool() - woolOfFirst, 3);
    EXPECT_EQ(s.sucker->dummySheepCount(), 0);
    EXPECT_FALSE(s.particles->isPlaying());
}

TEST_F(SheepSuckerTest, WithNoDummyToBeHadTheSheepIsShornWhereItStands) {
    SuckerRig s{w, rig, shaving};
    s.sucker->_dummySheepTemplate = nullptr;
    Sheep* sheep = rig.AddSheep({3.f, 0.f, 1.f}, true);
    w.Step();
    EXPECT_FALSE(Hidden(sheep));
    EXPECT_FALSE(sheep->isFull());
    EXPECT_EQ(sheep->transform().position(), (Vec3{3.f, 0.f, 1.f}));
    // The wool is still credited although there is no trip to carry it.
    EXPECT_GE(shaving->currentWool(), 3);
    EXPECT_EQ(s.sucker->dummySheepCount(), 0);
    EXPECT_FALSE(s.particles->isPlaying());
}

}  // namespace
}  // namespace meadow
