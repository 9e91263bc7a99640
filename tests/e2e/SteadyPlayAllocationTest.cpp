// The meadow at play allocates nothing once warm: the herd following the shepherd round a
// slow circle, grazing, the grass growing back, sheep filling up and being shorn by the
// machines, the wool piling up in the machine and its label changing. The e2e program's
// allocations are counted on the calling thread (tests/support/CountedMalloc.h); there is
// no GL here, and the navigation's and the save's own threads are not counted.
//
// Warm means every pool, kept list and cache has met the most the play asks of it: the most
// dummy sheep in flight at once, the longest label, the most sheep in a machine's reach.
// With this seed and herd those are all met within eight laps (the last first use is in the
// eighth).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "src/game/GameStats.h"
#include "src/herd/SheepManager.h"
#include "src/player/AgentMovement.h"
#include "src/wool/ShavingMachine.h"
#include "tests/e2e/MeadowTestKit.h"
#include "tests/support/CountedMalloc.h"

namespace meadow {
namespace {

constexpr int kLap = 628;  // frames for the shepherd's circle at 0.01 rad a frame

TEST(SteadyPlayAllocationTest, AWarmMeadowAtPlayAllocatesNothing) {
    if (!test::kCountsMalloc) GTEST_SKIP() << "a sanitizer's allocator replaces the counting one";
    test::MeadowWorld m([](SaveStore& s) {
        s.SetInt("house_level", 5);
        s.SetInt("sheep", 30);
        s.SetInt("shaving_machine_level", 40);  // room for all the wool of the run
    });
    m.ui().mainMenu->Hide();
    auto* walker = m.shepherd().GetComponent<AgentMovement>();
    auto* machine = m.Find<ShavingMachine>();
    ASSERT_NE(walker, nullptr);
    ASSERT_NE(machine, nullptr);
    float angle = 0.f;
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            angle += 0.01f;
            walker->Move({std::cos(angle) * 0.3f, std::sin(angle) * 0.3f});
            m.w.Step();
        }
    };
    // He walks small circles down the meadow and drifts to its left side, the herd round him
    // in reach of the washer and the sucker, so shearing goes on through the measured window.
    for (int i = 0; i < 900 && m.shepherdAt().z > -11.f; ++i) {
        walker->Move(Vec2(-1.f, -9.f).normalized());
        m.w.Step();
    }
    ASSERT_LT(m.shepherdAt().z, -10.f);
    // Three figures of wool in the machine from the start, so its label is at its longest.
    machine->AddWool(100.f);
    // The counter sees what operator new and libc allocate, and the meadow's own first frames
    // allocate as the herd spreads and the machines fill. So the zero below means something.
    ASSERT_TRUE(test::CountsLibcAndNew());
    const std::uint64_t cold = test::ThreadAllocations();
    frames(kLap);
    ASSERT_GT(test::ThreadAllocations() - cold, 0u) << "the first lap allocates";
    frames(7 * kLap);  // 5,024 frames in all

    const int herd = SheepManager::instance()->SheepCount();
    const auto shornBefore = GameStats::current().sheepShorn;
    const int woolBefore = machine->currentWool();
    // The test's own record of the haptics played (each landing buzzes) is not the game's.
    m.w.haptics().played.reserve(m.w.haptics().played.size() + 1024);
    const std::uint64_t before = test::ThreadAllocations();
    frames(2 * kLap + 44);  // 1,300 frames, about 22 s of play
    EXPECT_EQ(test::ThreadAllocations() - before, 0u) << "warm play allocated";

    // It was play: sheep were shorn and their wool reached the machine, nothing was bought.
    EXPECT_GT(GameStats::current().sheepShorn, shornBefore);
    EXPECT_GT(machine->currentWool(), woolBefore);
    EXPECT_EQ(SheepManager::instance()->SheepCount(), herd);
}

}  // namespace
}  // namespace meadow
