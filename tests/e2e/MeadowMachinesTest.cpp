#include <gtest/gtest.h>

#include <vector>

#include "src/herd/Sheep.h"
#include "src/herd/SheepManager.h"
#include "src/wool/ShavingMachine.h"
#include "src/wool/SheepSucker.h"
#include "src/wool/SheepWasher.h"
#include "tests/e2e/MeadowTestKit.h"

namespace meadow {
namespace {

using test::MeadowWorld;

// Both shearing machines, as the scene wires them: a full sheep within reach of one is taken,
// its 3 to 6 units of wool land in the shaving machine, and it comes back onto the meadow
// shorn and hungry; one out of everyone's reach stays full.
TEST(MeadowMachinesTest, EachMachineShearsAFullSheepWithinItsReach) {
    struct Case {
        const char* what;
        Vec3 at;
        bool shorn;
    };
    const std::vector<Case> cases = {{"beside the sucker", {4.5f, 0.f, -3.f}, true},
                                     {"below the washer", {-3.4f, 0.f, -12.5f}, true},
                                     {"far down the meadow", {0.f, 0.f, -20.f}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeadowWorld m;
        ASSERT_NE(m.Find<SheepSucker>(), nullptr);
        ASSERT_NE(m.Find<SheepWasher>(), nullptr);
        auto* machine = m.Find<ShavingMachine>();
        Sheep* sheep = m.Find<SheepManager>()->sheep().front().get();
        // It stays where it is put: its target is its own spot.
        sheep->SetInterestTarget(&sheep->transform());
        sheep->Show(c.at, Quat::identity(), true);
        m.w.Advance(8.0);
        if (c.shorn) {
            EXPECT_GE(machine->currentWool(), 3);
            EXPECT_LE(machine->currentWool(), 6);
            EXPECT_TRUE(sheep->gameObject().activeSelf()) << "back on the meadow";
            EXPECT_FALSE(sheep->isFull());
            EXPECT_LT(sheep->foodAmount(), m.w.frameTime() * 1000.f) << "hungry again";
            EXPECT_LT(sheep->transform().position().z, 0.f) << "inside the fence";
        } else {
            EXPECT_EQ(machine->currentWool(), 0);
            EXPECT_TRUE(sheep->isFull());
        }
    }
}

} // namespace
} // namespace meadow
