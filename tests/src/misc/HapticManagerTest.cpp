/*
 * Checks the switch and the single and continuous patterns of HapticManager, and the SoftHaptic
 * button that taps through it. HapticRig builds the manager with its two icons; patterns then
 * reach whichever Haptics service is installed: the world's recorder, one that notes times, or a
 * gamepad. The saved switch is loaded when the rig is built, so the saves must be ready before it.
 * A continuous pattern goes on with the world's frames until TurnOffContinues.
 */
#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "engine/app/Services.h"
#include "engine/save/SaveStore.h"
#include "engine/time/Time.h"
#include "src/misc/HapticManager.h"
#include "src/misc/SoftHaptic.h"
#include "tests/support/TestWorld.h"

namespace meadow {
namespace {

// Notes when each pattern played.
class TimedHaptics final : public Haptics {
public:
    void Play(HapticKind kind) override { played.push_back({kind, Time::timeAsDouble()}); }
    std::vector<std::pair<HapticKind, double>> played;
};

// Both icons have to exist before the manager, which gets them in its setup callback and shows one
// of them according to the switch.
struct HapticRig {
    GameObject* onIcon;
    GameObject* offIcon;
    HapticManager* manager;
    explicit HapticRig(test::TestWorld& world) {
        onIcon = world.Create("On");
        offIcon = world.Create("Off");
        manager = world.Create("Haptics")->AddComponent<HapticManager>([&](HapticManager& h) {
            h._onIcon = onIcon;
            h._offIcon = offIcon;
        });
    }
};

using Op = void (HapticManager::*)(bool);
// Pairs each method with the pattern it must play; note that Seccess plays Success.
const std::vector<std::pair<Op, HapticKind>> kKinds = {
    {&HapticManager::Selection, HapticKind::Selection}, {&HapticManager::Seccess, HapticKind::Success},
    {&HapticManager::Warning, HapticKind::Warning},     {&HapticManager::Failure, HapticKind::Failure},
    {&HapticManager::Light, HapticKind::LightImpact},   {&HapticManager::Medium, HapticKind::MediumImpact},
    {&HapticManager::Heavy, HapticKind::HeavyImpact},   {&HapticManager::Soft, HapticKind::SoftImpact},
};

// Nothing stored counts as on, and otherwise just 1 does: 2 and -1 are off, so a plain test for
// non-zero would be wrong.
TEST(HapticManagerTest, TheSavedSwitchDecidesWhetherAnythingPlays) {
    struct Case {
        const char* name;
        std::optional<int> stored;
        bool on;
    };
    const std::vector<Case> cases = {
        {"a first run", std::nullopt, true},
        {"stored on", 1, true},
        {"stored off", 0, false},
        {"stored 2", 2, false},
        {"stored -1", -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestWorld world;
        if (c.stored) world.saves().SetInt("vibration_on", *c.stored);
        HapticRig rig(world);
        EXPECT_EQ(rig.manager->isOn(), c.on);
        EXPECT_EQ(rig.onIcon->activeSelf(), c.on);
        EXPECT_EQ(rig.offIcon->activeSelf(), !c.on);

        std::vector<HapticKind> expected;
        for (auto [op, kind] : kKinds) {
            (rig.manager->*op)(false);
            if (c.on) expected.push_back(kind);
        }
        EXPECT_EQ(world.haptics().played, expected);
        // Nothing keeps pulsing, and nothing starts to when the switch is off.
        world.haptics().played.clear();
        // Started while off, a pattern must not even set isGoing; started while on, it has to keep
        // playing during the second that follows.
        rig.manager->Heavy(true);
        EXPECT_EQ(rig.manager->isGoing, c.on);
        world.Advance(1.0);
        EXPECT_EQ(world.haptics().played.empty(), !c.on);
        rig.manager->TurnOffContinues();
    }
}

TEST(HapticManagerTest, TogglingTapsOnlyWhenTurnedOnAndSaves) {
    test::TestWorld world;
    HapticRig rig(world);
    rig.manager->ToggleOnOff();
    EXPECT_FALSE(rig.manager->isOn());
    EXPECT_TRUE(world.haptics().played.empty()) << "turning off is silent";
    // The default of -1 tells a saved 0 from nothing saved.
    EXPECT_EQ(world.saves().GetInt("vibration_on", -1), 0);
    EXPECT_FALSE(rig.onIcon->activeSelf());
    EXPECT_TRUE(rig.offIcon->activeSelf());

    rig.manager->ToggleOnOff();
    EXPECT_TRUE(rig.manager->isOn());
    EXPECT_EQ(world.haptics().played, std::vector<HapticKind>{HapticKind::LightImpact});
    EXPECT_EQ(world.saves().GetInt("vibration_on", -1), 1);
    EXPECT_TRUE(rig.onIcon->activeSelf());
    EXPECT_FALSE(rig.offIcon->activeSelf());
}

// Pulses counted from the call that started the pattern, with 0.05 s frames.
TEST(HapticManagerTest, AContinuousPatternPulsesUntilStoppedAndPlaysTheOneItWaitedFor) {
    struct Case {
        const char* name;
        // Run at 0.1 s and at 0.3 s after the start.
        void (*at01)(HapticManager&);
        void (*at03)(HapticManager&);
        // Seconds after the start at which a pulse is due, with a step of 0.2 s unless changed. A
        // stop at 0.3 s does not cancel the wait that ends at 0.4, so that pulse still plays. A
        // step set to 0.5 at 0.1 s leaves the running wait alone: 0.2 plays, then 0.2 + 0.5 = 0.7.
        std::vector<double> pulses;
    };
    auto nothing = [](HapticManager&) {};
    const std::vector<Case> cases = {
        {"stopped at 0.3 s", nothing, [](HapticManager& h) { h.TurnOffContinues(); }, {0.0, 0.2, 0.4}},
        {"the switch turned off does not stop it",
         nothing,
         [](HapticManager& h) { h.ToggleOnOff(); },
         {0.0, 0.2, 0.4, 0.6, 0.8, 1.0}},
        {"the step is read at every wait",
         [](HapticManager& h) { h.timeStep = 0.5f; },
         [](HapticManager& h) { h.TurnOffContinues(); },
         {0.0, 0.2, 0.7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestWorld world(0.05f);
        TimedHaptics timed;
        // Takes the place of the world's own recorder, so it comes after the world is made.
        Services::SetHaptics(&timed);
        HapticRig rig(world);
        world.Step();
        const double start = Time::timeAsDouble();
        rig.manager->Heavy(true);
        world.Advance(0.1);
        c.at01(*rig.manager);
        world.Advance(0.2);
        c.at03(*rig.manager);
        // Ends at 1.05 s, after a pulse due at 1.0 and before one due at 1.2.
        world.Advance(0.75);

        ASSERT_EQ(timed.played.size(), c.pulses.size());
        for (std::size_t i = 0; i < c.pulses.size(); ++i) {
            EXPECT_EQ(timed.played[i].first, HapticKind::HeavyImpact);
            EXPECT_NEAR(timed.played[i].second - start, c.pulses[i], 1e-3) << "pulse " << i;
        }
        // The case that only turned the switch off is still pulsing here.
        rig.manager->TurnOffContinues();
    }
}

TEST(HapticManagerTest, OneStopEndsEveryContinuousPattern) {
    test::TestWorld world(0.05f);
    HapticRig rig(world);
    rig.manager->TurnOffContinues();  // with nothing running
    world.Advance(0.5);
    EXPECT_TRUE(world.haptics().played.empty());

    rig.manager->Heavy(true);
    rig.manager->Selection(true);
    // Pulses fall at 0 and 0.2 s, and the stop at 0.25 s leaves those due at 0.4, which makes
    // three of each, in the order the patterns were started.
    world.Advance(0.25);  // one more pulse of each
    rig.manager->TurnOffContinues();
    world.Advance(1.0);  // the one each was waiting for, then no more
    const std::vector<HapticKind> expected = {HapticKind::HeavyImpact, HapticKind::Selection,   HapticKind::HeavyImpact,
                                              HapticKind::Selection,   HapticKind::HeavyImpact, HapticKind::Selection};
    EXPECT_EQ(world.haptics().played, expected);
}

// With a gamepad installed the patterns end up as lines in the diagnostic log, one per kind: soft
// and success make two, and five more soft calls add none.
TEST(HapticManagerTest, AGameControllerIsNotAPatternService) {
    test::TestWorld world;
    GamepadHaptics rumble;
    Services::SetHaptics(&rumble);
    HapticRig rig(world);
    rig.manager->Soft(false);
    rig.manager->Seccess(false);
    EXPECT_TRUE(world.log().DiagContains("soft"));
    EXPECT_TRUE(world.log().DiagContains("success"));
    EXPECT_TRUE(world.log().game().empty()) << "nothing in the game's own log";
    // Each kind is reported once; a long session does not fill the log with them.
    for (int i = 0; i < 5; ++i) rig.manager->Soft(false);
    EXPECT_EQ(world.log().diag().size(), 2u);
}

// Without a manager the tap is dropped and leaves one line in the game log. With one it plays as
// LightImpact and obeys the manager's switch, so the count stays at 1 after the toggle.
TEST(SoftHapticTest, TapsLightlyThroughTheManagerWhenThereIsOne) {
    {
        test::TestWorld world;
        SoftHaptic* soft = world.Create("Button")->AddComponent<SoftHaptic>();
        soft->DoHaptic();
        EXPECT_TRUE(world.haptics().played.empty());
        EXPECT_EQ(world.log().CountGame("_instance is null"), 1);
    }
    {
        test::TestWorld world;
        HapticRig rig(world);
        SoftHaptic* soft = world.Create("Button")->AddComponent<SoftHaptic>();
        soft->DoHaptic();
        EXPECT_EQ(world.haptics().played, std::vector<HapticKind>{HapticKind::LightImpact});
        rig.manager->ToggleOnOff();  // off: silent
        soft->DoHaptic();
        EXPECT_EQ(world.haptics().played.size(), 1u);
    }
}

}  // namespace
}  // namespace meadow
