// Half an hour of the built-in player in the assembled meadow (MEADOW_SOAK_SECONDS sets the
// length, as for the soak of the executable), watching the pools: the dummy sheep that fly
// into the sucker and the washer's wool and water bursts. A pool makes a copy only when none
// waits, so no template ever has more copies than were once in use together.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

#include "scenes/autoplay/MeadowAutoplay.h"
#include "src/feedback/PoolManager.h"
#include "src/feedback/PoolObject.h"
#include "src/game/GameStats.h"
#include "tests/e2e/MeadowTestKit.h"

namespace meadow {
namespace {

using test::MeadowWorld;

struct PoolWatch {
    std::string name;
    int copies = 0;
    int inUse = 0;
    int mostInUse = 0;
};

TEST(SoakPoolTest, NoTemplateHasMoreCopiesThanWereEverInUseAtOnce) {
    MeadowWorld m;
    GameStats::Reset();
    m.w.Create("Bot")->AddComponent<MeadowAutoplay>();
    std::map<int, PoolWatch> pools;
    int seconds = 1800;
    if (const char* s = std::getenv("MEADOW_SOAK_SECONDS")) seconds = std::max(60, std::atoi(s));
    const int frames = 60 * seconds;
    for (int frame = 0; frame < frames; ++frame) {
        m.w.Step();
        for (auto& [key, watch] : pools) watch.copies = watch.inUse = 0;
        for (PoolObject* copy : m.w.scene().FindObjectsOfType<PoolObject>(true)) {
            PoolWatch& watch = pools[copy->poolKey];
            if (watch.name.empty()) watch.name = copy->gameObject().name;
            ++watch.copies;
            watch.inUse += copy->gameObject().activeInHierarchy();
        }
        for (auto& [key, watch] : pools) watch.mostInUse = std::max(watch.mostInUse, watch.inUse);
    }
    EXPECT_GE(GameStats::current().sheepShorn, 10) << "the player kept the machines busy";
    ASSERT_FALSE(pools.empty());
    for (const auto& [key, watch] : pools) {
        SCOPED_TRACE(watch.name);
        // Counted at frame ends: a copy given back in the frame another was made is missed.
        EXPECT_LE(watch.copies, watch.mostInUse + 1);
        RecordProperty(watch.name + " copies", watch.copies);
        RecordProperty(watch.name + " most in use", watch.mostInUse);
    }
}

}  // namespace
}  // namespace meadow
