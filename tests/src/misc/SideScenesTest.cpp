#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/SceneManager.h"
#include "engine/app/SceneRegistry.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"
#include "scenes/planet/PlanetScene.h"
#include "scenes/prototype/PrototypeScene.h"
#include "scenes/SceneCatalog.h"
#include "src/core/DisplayBase.h"
#include "src/misc/CircleClipper.h"
#include "src/misc/OverLapper.h"
#include "src/misc/PlRigidbody.h"
#include "src/misc/WinLoseManager.h"
#include "tests/support/InputDriver.h"
#include "tests/support/ScopedScreenSize.h"
#include "tests/support/TestWorld.h"

namespace meadow::test {
namespace {

TEST(SideScenes, AreRegisteredByName) {
    RegisterScenes();
    const SceneRegistry::Entry* planet = SceneRegistry::FindByName("planet");
    const SceneRegistry::Entry* prototype = SceneRegistry::FindByName("prototype");
    ASSERT_NE(planet, nullptr);
    ASSERT_NE(prototype, nullptr);
    // The two scenes need different build indices, and neither may take index 0.
    EXPECT_NE(planet->index, prototype->index);
    EXPECT_NE(planet->index, 0);
    EXPECT_NE(prototype->index, 0);
    // The registry is shared by the whole process, so it is emptied again for the tests that
    // follow.
    SceneRegistry::Clear();
}

TEST(PlanetScene, EverySheepEndsStandingUprightOnThePlanet) {
    TestWorld w(1.f / 60.f);
    BuildPlanetScene(w.scene());
    std::vector<PlRigidbody*> bodies;
    for (GameObject* root : w.scene().roots())
        if (auto* b = root->GetComponent<PlRigidbody>()) bodies.push_back(b);
    // Fixing the number keeps the loop below from passing on an empty list.
    ASSERT_EQ(bodies.size(), 10u);
    w.Advance(6.0);
    for (PlRigidbody* b : bodies) {
        const Transform& t = b->transform();
        SCOPED_TRACE(t.gameObject().name);
        EXPECT_NEAR(t.position().magnitude(), 4.f, 0.08f) << "feet on the ground";
        EXPECT_LT(Vec3::Angle(t.up(), t.position()), 2.f) << "upright";
        // The sheep need not be perfectly still; a small remaining speed is accepted.
        EXPECT_LT(b->GetComponent<Rigidbody>()->velocity().magnitude(), 0.5f);
    }
}

// The prototype as a player meets it, driven by keys.
class PrototypeSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The index is set before the scene is built, so that a restart has a known scene to ask
        // for.
        SceneManager::SetActiveSceneIndex(3);
        BuildPrototypeScene(w.scene());
        pen = w.scene().FindFirstObjectOfType<OverLapper>();
        // The search includes inactive objects because the panels are hidden until the level ends.
        // Both are told apart by object name.
        for (DisplayBase* panel : w.scene().FindObjectsOfType<DisplayBase>(/*includeInactive*/ true)) {
            if (panel->gameObject().name == "Win Panel") winPanel = &panel->gameObject();
            if (panel->gameObject().name == "Lose Panel") losePanel = &panel->gameObject();
        }
    }
    // Holds a key for `seconds`, starting at the next frame.
    void Hold(KeyCode key, double seconds) {
        // The factor 60 must match the world's frame time below. Half a second gives 30 frames:
        // the key goes down at the current frame and up 30 frames later, and the 31st step plays
        // the release, so two holds in a row do not overlap.
        const int frames = static_cast<int>(seconds * 60.0);
        input.script().KeyDown(input.script().frame(), key);
        input.script().KeyUp(input.script().frame() + frames, key);
        w.Step(frames + 1);
    }

    // Holds a finger on the screen where the level's point `at` shows, for `seconds`.
    void HoldOn(Vec2 at, double seconds) {
        const Vec3 screen = Camera::main()->WorldToScreenPoint(Vec3(at.x, at.y, 0.f));
        const int frames = static_cast<int>(seconds * 60.0);
        input.script().PointerDown(input.script().frame(), {screen.x, screen.y});
        input.script().PointerUp(input.script().frame() + frames, {screen.x, screen.y});
        w.Step(frames + 1);
    }
    bool Over() const { return winPanel->activeSelf() || losePanel->activeSelf(); }

    ScopedScreenSize screen{540, 960};
    // The world is declared before the input driver because members are built in that order and
    // the driver is given the world.
    TestWorld w{1.f / 60.f};
    InputDriver input{w};
    OverLapper* pen = nullptr;
    GameObject* winPanel = nullptr;
    GameObject* losePanel = nullptr;
};

// Holding a finger on the pen walks the shepherd straight there, and the flock that runs after
// him meets the wolf across the way: no win, however long the finger stays.
TEST_F(PrototypeSceneTest, HoldingOnThePenDoesNotWin) {
    ASSERT_NE(pen, nullptr);
    ASSERT_NE(winPanel, nullptr);
    ASSERT_NE(losePanel, nullptr);
    w.Advance(2.0);  // the flock gathers round the shepherd
    HoldOn({0.f, 6.4f}, 10.0);
    EXPECT_FALSE(pen->hasWon());
    EXPECT_FALSE(winPanel->activeSelf());
    EXPECT_TRUE(losePanel->activeSelf());
    EXPECT_EQ(w.log().CountGame("Won"), 0);
}

// Leading the flock round the wolf up the left, waiting for it at each turn, and into the pen
// from below wins, with the finger alone.
TEST_F(PrototypeSceneTest, LeadingTheFlockRoundTheWolvesIntoThePenWins) {
    w.Advance(2.0);
    EXPECT_EQ(w.scene().FindFirstObjectOfType<WinLoseManager>()->clipperCount(), 3);
    const struct {
        Vec2 at;
        double seconds;
    } route[] = {{{-4.6f, -3.0f}, 3.0}, {{-4.8f, 2.6f}, 3.0}, {{-0.8f, 3.5f}, 2.5}, {{0.f, 7.2f}, 4.0}};
    for (const auto& leg : route) {
        HoldOn(leg.at, leg.seconds);
        ASSERT_FALSE(losePanel->activeSelf()) << "lost on the way to (" << leg.at.x << ", " << leg.at.y << ")";
    }
    w.Advance(3.0);
    EXPECT_TRUE(pen->hasWon());
    EXPECT_TRUE(winPanel->activeSelf());
    EXPECT_FALSE(losePanel->activeSelf());
    EXPECT_EQ(w.log().CountGame("Won"), 1);

    // Space: the level starts again, from its own build index.
    input.script().KeyPress(input.script().frame(), KeyCode::Space);
    w.Step(1);
    EXPECT_EQ(w.sceneLoads(), std::vector<int>({3}));
}

// On a phone there is no Space: a tap on the ending plays the level again, but not a tap in
// the first moment after it, which was still leading the flock.
TEST_F(PrototypeSceneTest, ATapAfterTheEndingPlaysTheLevelAgain) {
    w.Advance(2.0);
    // Up into the wolf, stopping the moment the level is lost.
    ScriptedInput& s = input.script();
    s.KeyDown(s.frame(), KeyCode::UpArrow);
    for (int i = 0; i < 240 && !losePanel->activeSelf(); ++i) w.Step();
    s.KeyUp(s.frame(), KeyCode::UpArrow);
    ASSERT_TRUE(losePanel->activeSelf());
    input.Tap({270.f, 480.f});
    EXPECT_EQ(w.sceneLoads(), std::vector<int>{}) << "too soon after the ending";
    w.Advance(1.0);
    input.Tap({270.f, 480.f});
    EXPECT_EQ(w.sceneLoads(), std::vector<int>({3}));
}

TEST_F(PrototypeSceneTest, WalkingTheFlockIntoAWolfLosesAndStopsTheShepherd) {
    w.Advance(2.0);
    Hold(KeyCode::UpArrow, 1.8);
    w.Advance(2.0);
    EXPECT_TRUE(losePanel->activeSelf());
    EXPECT_FALSE(winPanel->activeSelf());
    EXPECT_EQ(w.log().CountGame("Won"), 0);

    const Vec3 stopped = w.scene().Find("Shepherd")->transform().position();
    Hold(KeyCode::RightArrow, 0.5);
    EXPECT_EQ(w.scene().Find("Shepherd")->transform().position(), stopped);
}

} // namespace
} // namespace meadow::test
