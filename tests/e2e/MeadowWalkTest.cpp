#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "src/camera/CameraFollow.h"
#include "src/herd/SheepStore.h"
#include "src/land/House.h"
#include "src/wool/ShavingMachine.h"
#include "src/wool/WoolStore.h"
#include "tests/e2e/MeadowTestKit.h"

namespace meadow {
namespace {

using test::MeadowWorld;

// Each building's panel is the DisplayBase named after it; true when exactly `name` shows.
std::string ShownPanels(MeadowWorld& m) {
    std::string shown;
    for (const char* name : {"House Panel", "Shaving Machine Panel", "Wool Store Panel", "Sheep Store Panel"})
        for (DisplayBase* d : m.w.scene().FindObjectsOfType<DisplayBase>(true))
            if (d->gameObject().name == name && d->gameObject().activeSelf()) shown += (shown.empty() ? "" : ", ") + std::string(name);
    return shown;
}

// The finger walks the shepherd into every zone in turn: the zone notices him, its panel
// alone shows while he stands there, and stepping back out into the meadow hides it.
TEST(MeadowWalkTest, ScriptedDragsTakeTheShepherdIntoEachZone) {
    MeadowWorld m;
    m.input.Tap({270.f, 300.f});
    ASSERT_TRUE(m.game().gameOn());
    EXPECT_EQ(ShownPanels(m), "");

    struct Stop {
        const char* panel;
        Interactable* zone;
    };
    const std::vector<Stop> stops = {{"Wool Store Panel", m.Find<WoolStore>()},
                                     {"Shaving Machine Panel", m.Find<ShavingMachine>()},
                                     {"Sheep Store Panel", m.Find<SheepStore>()},
                                     {"House Panel", m.Find<House>()}};
    for (const Stop& s : stops) {
        SCOPED_TRACE(s.panel);
        ASSERT_NE(s.zone, nullptr);
        const Vec3 zone = s.zone->transform().position();
        // In along a lane of the meadow, straight up into the pad, so no other zone is crossed.
        ASSERT_TRUE(m.WalkTo({zone.x, 0.f, -6.f}));
        EXPECT_EQ(ShownPanels(m), "");
        ASSERT_TRUE(m.WalkTo(zone));
        EXPECT_EQ(s.zone->currentInteractor(), &m.shepherd());
        EXPECT_EQ(ShownPanels(m), s.panel);
        ASSERT_TRUE(m.WalkTo({zone.x, 0.f, -6.f}));
        EXPECT_EQ(s.zone->currentInteractor(), nullptr);
        EXPECT_EQ(ShownPanels(m), "");
    }
}

// In the house's zone the camera leaves the shepherd for the view of the whole meadow, and
// comes back to him when he walks out.
TEST(MeadowWalkTest, TheHouseZoneTakesTheCameraAndGivesItBack) {
    MeadowWorld m;
    m.input.Tap({270.f, 300.f});
    auto* house = m.Find<House>();
    auto* follow = m.Find<CameraFollow>();
    ASSERT_TRUE(m.WalkTo(house->transform().position()));
    EXPECT_EQ(follow->target.get(), house->cameraPosition());
    m.w.Advance(3.0);
    const Vec3 view = follow->transform().position();
    ASSERT_TRUE(m.WalkTo({house->transform().position().x, 0.f, -6.f}));
    EXPECT_EQ(follow->target.get(), &m.shepherd().transform());
    m.w.Advance(3.0);
    EXPECT_GT((follow->transform().position() - view).magnitude(), 5.f);
    // Back on him, but held sideways where the view still ends at the fence: he stands near
    // the meadow's left side, so the camera trails a point between him and the middle.
    const Vec3 trailed = follow->transform().position() - follow->offset;
    EXPECT_LT(std::fabs(trailed.z - m.shepherdAt().z), 0.5f);
    EXPECT_LT(std::fabs(trailed.y - m.shepherdAt().y), 0.5f);
    EXPECT_GT(trailed.x, m.shepherdAt().x + 0.5f);
    EXPECT_LT(trailed.x, 0.f);
}

} // namespace
} // namespace meadow
