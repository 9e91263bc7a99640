#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "scenes/meadow/MeadowEffects.h"
#include "src/herd/DummySheep.h"
#include "src/herd/Sheep.h"
#include "src/herd/SheepManager.h"
#include "src/land/House.h"
#include "src/wool/ShavingMachine.h"
#include "src/wool/SheepWasher.h"
#include "tests/e2e/MeadowTestKit.h"

namespace meadow {
namespace {

using test::MeadowWorld;

// Both ends of the washer's tub, in the world.
std::vector<Vec3> TubEnds(MeadowWorld& m) {
    GameObject* tub = m.w.scene().Find("Washer Tub");
    if (!tub) return {};
    return {tub->transform().TransformPoint({-1.9f, 0.f, 0.f}), tub->transform().TransformPoint({1.9f, 0.f, 0.f})};
}

::testing::AssertionResult OnScreen(Vec3 p) {
    const Vec3 v = Camera::main()->WorldToViewportPoint(p);
    if (v.z > 0.f && v.x > 0.f && v.x < 1.f && v.y > 0.f && v.y < 1.f) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "at viewport (" << v.x << ", " << v.y << ")";
}

// A player finds the washer: the whole tub is in the first view of the day and in the house's
// view, on a phone of either shape and at small and large meadows; and it stands on the
// meadow at every size, clear of the pads.
TEST(MeadowWashTest, TheWasherIsInViewAtTheStartAndFromTheHouse) {
    struct Case {
        int width, height, level;
    };
    for (const Case& c : {Case{540, 960, 0}, Case{720, 1560, 0}, Case{540, 960, 3}, Case{720, 1560, 6}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " level " + std::to_string(c.level));
        MeadowWorld m([&](SaveStore& s) { s.SetInt("house_level", c.level); }, {}, c.width, c.height);
        m.input.Tap({c.width * 0.5f, c.height * 0.3f});
        ASSERT_TRUE(m.game().gameOn());
        m.w.Advance(1.0);
        const std::vector<Vec3> ends = TubEnds(m);
        ASSERT_EQ(ends.size(), 2u);
        for (Vec3 e : ends) EXPECT_TRUE(OnScreen(e)) << "from the start";

        House* house = m.Find<House>();
        const Vec2 land = house->LandSizeAt(c.level);
        EXPECT_EQ(house->landSize(), land);
        for (Vec3 e : ends) {
            EXPECT_LT(std::fabs(e.x) + 1.f, land.x * 0.5f) << "inside the side fences";
            EXPECT_LT(e.z, -4.f) << "clear of the pads";
            EXPECT_GT(e.z, -land.y + 1.f);
        }

        ASSERT_TRUE(m.WalkTo(m.w.scene().Find("House Zone")->transform().position(), 0.5f, 1500));
        m.w.Advance(3.0);  // the camera swings to the house's view
        for (Vec3 e : ends) EXPECT_TRUE(OnScreen(e)) << "from the house";
    }
}

// Washing shows while it happens: a full sheep in reach is carried into the tub, where it can
// be seen, foam and the shower play and the water splashes as it comes down; after the throw
// the wash stops and its last bubbles go, and the sheep is back, shorn.
TEST(MeadowWashTest, WashingShowsFoamSprayAndASplashDuringTheTrip) {
    MeadowWorld m([](SaveStore& s) { s.SetInt("sheep", 1); });
    m.input.Tap({270.f, 300.f});
    auto* washer = m.Find<SheepWasher>();
    auto* show = m.Find<WashShow>();
    ASSERT_NE(washer, nullptr);
    ASSERT_NE(show, nullptr);
    ASSERT_TRUE(show->foam && show->shower);
    auto* water = m.w.scene().Find("Washer Water")->GetComponent<MeshRenderer>();
    const float flowBefore = water->materials()[1]->GetTextureOffset("_MainTex").y;

    Sheep* sheep = m.Find<SheepManager>()->sheep().front().get();
    sheep->SetInterestTarget(&sheep->transform());
    sheep->Show(washer->transform().position() + Vec3(0.f, 0.f, -3.5f), Quat::identity(), true);
    EXPECT_FALSE(show->washing());

    int taken = -1, washFrom = -1, washTo = -1, mostFoam = 0, mostSpray = 0;
    bool waterBurst = false;
    bool seen = true;
    for (int frame = 0; frame < 600 && washTo < 0; ++frame) {
        m.w.Step();
        if (taken < 0 && !sheep->gameObject().activeSelf()) taken = frame;
        if (show->washing()) {
            if (washFrom < 0) washFrom = frame;
            mostFoam = std::max(mostFoam, show->foam->particleCount());
            mostSpray = std::max(mostSpray, show->shower->particleCount());
            for (DummySheep* d : m.w.scene().FindObjectsOfType<DummySheep>())
                seen = seen && OnScreen(d->transform().position());
        } else if (washFrom >= 0) {
            washTo = frame;
        }
        for (auto* p : m.w.scene().FindObjectsOfType<ParticleSystem>())
            waterBurst = waterBurst || p->gameObject().name.find("Water Burst") != std::string::npos;
    }
    ASSERT_GE(taken, 0) << "the washer took the sheep";
    ASSERT_GE(washFrom, 0) << "it came into the tub";
    ASSERT_GT(washTo, washFrom);
    // In the tub from the last part of the 1.3 s jump, as it comes down, to the throw 0.9 s
    // after the jump.
    EXPECT_GT((washFrom - taken) / 60.0, 0.8);
    EXPECT_LE((washFrom - taken) / 60.0, 1.35);
    EXPECT_NEAR((washTo - taken) / 60.0, 2.2, 0.1);
    EXPECT_TRUE(seen) << "the sheep in the tub is on screen";
    EXPECT_GT(mostFoam, 10);
    EXPECT_GT(mostSpray, 5);
    EXPECT_EQ(show->splashes(), 1);
    EXPECT_TRUE(waterBurst) << "the washer's water effect was played";

    m.w.Advance(2.0);
    EXPECT_EQ(show->foam->particleCount(), 0);
    EXPECT_EQ(show->shower->particleCount(), 0);
    m.w.Advance(4.0);
    EXPECT_TRUE(sheep->gameObject().activeSelf());
    EXPECT_FALSE(sheep->isFull());
    EXPECT_GT(m.Find<ShavingMachine>()->currentWool(), 0);
    EXPECT_LT(water->materials()[1]->GetTextureOffset("_MainTex").y, flowBefore - 1.f) << "the water flows";
}

} // namespace
} // namespace meadow
