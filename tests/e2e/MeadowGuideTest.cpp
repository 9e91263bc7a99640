#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "scenes/meadow/MeadowGuide.h"
#include "src/game/GameStats.h"
#include "src/wool/ShavingMachine.h"
#include "src/wool/WoolStore.h"
#include "tests/e2e/MeadowTestKit.h"

namespace meadow {
namespace {

using test::MeadowWorld;

// The arrow beside the shepherd and the way it points, on the ground.
struct Pointing {
    bool shown = false;
    Vec2 way;
};
Pointing ArrowOf(MeadowWorld& m) {
    MeadowGuide* g = m.Find<MeadowGuide>();
    GameObject* a = g ? g->arrow.get() : nullptr;
    if (!a || !a->activeSelf()) return {};
    const Vec3 f = a->transform().forward();
    return {true, Vec2(f.x, f.z).normalized()};
}
Vec2 Towards(MeadowWorld& m, Vec3 place) {
    const Vec3 at = m.shepherdAt();
    return Vec2(place.x - at.x, place.z - at.z).normalized();
}

// A first day: no arrow over the title; then it points at grass, and as the tallies of the
// day say each thing was done, at the shaving machine, the wool store and the cheapest thing
// to spend on, hiding when he stands there; after the first upgrade it is gone for good.
TEST(MeadowGuideTest, TheArrowLeadsThroughTheFirstLoopAndGoes) {
    MeadowWorld m([](SaveStore&) { GameStats::Reset(); });
    m.w.Step(2);
    EXPECT_FALSE(ArrowOf(m).shown) << "not over the title";
    m.input.Tap({270.f, 300.f});
    m.w.Step(2);
    MeadowGuide* guide = m.Find<MeadowGuide>();
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->step(), MeadowGuide::Step::Graze);
    Vec3 grass;
    ASSERT_TRUE(guide->target(grass));
    ASSERT_TRUE(ArrowOf(m).shown);
    EXPECT_GT(Vec2::Dot(ArrowOf(m).way, Towards(m, grass)), 0.99f);

    auto* machine = m.Find<ShavingMachine>();
    auto* store = m.Find<WoolStore>();
    struct Stage {
        const char* what;
        std::function<void()> done;
        MeadowGuide::Step step;
        Vec3 place;
    };
    const std::vector<Stage> stages = {
        {"a sheep was shorn", [] { GameStats::SheepShorn(); }, MeadowGuide::Step::Collect, machine->transform().position()},
        {"wool was collected", [] { GameStats::WoolCollected(5); }, MeadowGuide::Step::Sell, store->transform().position()},
        {"wool was sold", [] { GameStats::WoolSold(5, 10); }, MeadowGuide::Step::Spend, machine->transform().position()},
    };
    for (const Stage& s : stages) {
        SCOPED_TRACE(s.what);
        s.done();
        m.w.Step(2);
        EXPECT_EQ(guide->step(), s.step);
        ASSERT_TRUE(ArrowOf(m).shown);
        EXPECT_GT(Vec2::Dot(ArrowOf(m).way, Towards(m, s.place)), 0.99f);
    }
    // Standing at the place, he needs no arrow.
    ASSERT_TRUE(m.WalkTo(machine->transform().position()));
    m.w.Step(2);
    EXPECT_FALSE(ArrowOf(m).shown);
    ASSERT_TRUE(m.WalkTo({0.f, 0.f, -10.f}, 0.5f));
    EXPECT_TRUE(ArrowOf(m).shown);

    GameStats::Upgraded(30);
    m.w.Step(2);
    EXPECT_EQ(guide->step(), MeadowGuide::Step::Done);
    EXPECT_FALSE(ArrowOf(m).shown);
    GameStats::Reset();
    m.w.Step(2);
    EXPECT_FALSE(ArrowOf(m).shown) << "done is done";
}

TEST(MeadowGuideTest, APlayerWhoHasUpgradedBeforeGetsNoArrow) {
    MeadowWorld m([](SaveStore& s) {
        GameStats::Reset();
        s.SetInt("shaving_machine_level", 1);
    });
    m.input.Tap({270.f, 300.f});
    m.w.Step(5);
    EXPECT_EQ(m.Find<MeadowGuide>()->step(), MeadowGuide::Step::Done);
    EXPECT_FALSE(ArrowOf(m).shown);
}

} // namespace
} // namespace meadow
