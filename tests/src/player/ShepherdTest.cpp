/*
 * Checks that a shepherd's wool counter, its saved value and its bucket agree, both when the
 * shepherd is first switched on and when wool is added or taken. The rig writes the save, creates
 * the counters and leaves the shepherd inactive; a test then activates it and steps the world
 * before using it. Coins run through the same kind of counter but must not touch the bucket.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "src/game/LoadTargets.h"
#include "src/game/NumberDisplay.h"
#include "src/player/Interactor.h"
#include "src/player/Shepherd.h"
#include "tests/support/TestWorld.h"

namespace meadow {
namespace {

// A shepherd with its three counters and its bucket, inactive until the load switches it on.
struct ShepherdRig {
    NumberDisplay* coins;
    NumberDisplay* wool;
    NumberDisplay* sheep;
    GameObject* go;
    GameObject* bucket;
    Shepherd* shepherd;

    // The save is written before the counters exist, so they find it when they load. An empty
    // savedWool leaves the key unset, which is a different start from a saved 0.
    ShepherdRig(test::TestWorld& world, std::optional<int> savedWool, bool bucketActive) {
        if (savedWool) world.saves().SetInt("wool", *savedWool);
        auto counter = [&](const char* key) {
            return world.Create(key)->AddComponent<NumberDisplay>([&](NumberDisplay& d) { d._saveName = key; });
        };
        coins = counter("coins");
        wool = counter("wool");
        sheep = counter("sheep");
        go = world.Create("Shepherd");
        // Switched off before the Shepherd component is added, so that its first activation
        // happens when the test asks for it. The bucket is a child, so the tests read activeSelf,
        // its own flag, which the inactive parent does not change.
        go->SetActive(false);
        bucket = world.Create("Bucket", &go->transform());
        bucket->SetActive(bucketActive);
        shepherd = go->AddComponent<Shepherd>([&](Shepherd& s) {
            s.coinDisplay = coins;
            s.woolDisplay = wool;
            s.sheepDisplay = sheep;
            s._woolBucket = bucket;
        });
    }
};

TEST(ShepherdTest, TheBucketShowsCarriedWoolWhenFirstActivated) {
    struct Case {
        const char* name;
        std::optional<int> saved;
        bool bucketBefore, bucketAfter;
    };
    // bucketBefore is the opposite of bucketAfter in each case, so a shepherd that left the bucket
    // alone would fail all of them.
    const std::vector<Case> cases = {
        {"wool saved from the last run", 5, false, true},
        {"none saved", 0, true, false},
        {"a first run", std::nullopt, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestWorld world;
        ShepherdRig rig(world, c.saved, c.bucketBefore);
        world.Step();
        EXPECT_EQ(rig.bucket->activeSelf(), c.bucketBefore) << "untouched while the shepherd is off";
        rig.go->SetActive(true);
        world.Step();
        EXPECT_EQ(rig.bucket->activeSelf(), c.bucketAfter);
    }
}

// Removing more than is carried is refused as a whole and not clamped: 6 with -7 stays 6, while 6
// with -6 reaches 0 and hides the bucket.
TEST(ShepherdTest, AddWoolChangesTheCounterAndTheBucketTogether) {
    struct Case {
        const char* name;
        int carried, amount;
        int woolAfter;
        bool bucketAfter;
    };
    const std::vector<Case> cases = {
        {"collect into an empty bucket", 0, 4, 4, true},
        {"sell all of it", 6, -6, 0, false},
        {"take more than is carried", 6, -7, 6, true},
        {"a zero amount", 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestWorld world;
        ShepherdRig rig(world, c.carried, false);
        rig.go->SetActive(true);
        // Lets the counter load the carried amount from the save before AddWool works on it.
        world.Step();
        rig.shepherd->AddWool(c.amount);
        EXPECT_EQ(rig.wool->value(), c.woolAfter);
        // The default of -1 keeps a missing key from passing as a saved 0. The save is read
        // without another step, so it has to be written within AddWool.
        EXPECT_EQ(world.saves().GetInt("wool", -1), c.woolAfter);
        EXPECT_EQ(rig.bucket->activeSelf(), c.bucketAfter);
    }
}

TEST(ShepherdTest, CoinsLeaveTheBucketAloneAndTheHerdCounterIsReachable) {
    test::TestWorld world;
    world.saves().SetInt("sheep", 7);
    ShepherdRig rig(world, 0, false);
    rig.go->SetActive(true);
    world.Step();
    rig.bucket->SetActive(true);  // as if shown by hand
    // There is no wool, so any refresh of the bucket from here on would hide it again. That it
    // stays shown proves that coins do not trigger one.
    rig.shepherd->AddCoins(25);
    rig.shepherd->AddCoins(-30);  // more than owned: refused
    EXPECT_EQ(rig.coins->value(), 25);
    EXPECT_TRUE(rig.bucket->activeSelf());

    // The game controller sees the shepherd only as the owner of the herd counter.
    InterfaceRef<HerdOwner> owner(rig.shepherd);
    // Fatal, because the reference is dereferenced below.
    ASSERT_TRUE(owner);
    EXPECT_EQ(owner->SheepCounter(), rig.sheep);
    EXPECT_EQ(owner->SheepCounter()->value(), 7);
    // And the zones see it as an interactor.
    EXPECT_EQ(rig.go->GetComponent<Interactor>(), rig.shepherd);
}

}  // namespace
}  // namespace meadow
