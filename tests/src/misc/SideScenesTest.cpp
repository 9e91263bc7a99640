#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/SceneManager.h"
#include "engine/app/SceneRegistry.h"
#include "engine/physics/Rigidbody.h"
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
#include "tests/support/TestWorld.h"

namespace meadow::test {
namespace {

TEST(SideScenes, AreRegisteredByName) {
    RegisterScenes();
    const SceneRegistry::Entry* planet = SceneRegistry::FindByName("planet");
    const SceneRegistry::Entry* prototype = SceneRegistry::FindByName("prototype");
    ASSERT_NE(planet, nullptr);
    ASSERT_NE(prototype, nullptr);
    EXPECT_NE(planet->index, prototype->index);
    EXPECT_NE(planet->index, 0);
    EXPECT_NE(prototype->index, 0);
    SceneRegistry::Clear();
}

TEST(PlanetScene, EverySheepEndsStandingUprightOnThePlanet) {
    TestWorld w(1.f / 60.f);
    BuildPlanetScene(w.scene());
    std::vector<PlRigidbody*> bodies;
    for (GameObject* root : w.scene().roots())
        if (auto* b = root->GetComponent<PlRigidbody>()) bodies.push_back(b);
    ASSERT_EQ(bodies.size(), 10u);
    w.Advance(6.0);
    for (PlRigidbody* b : bodies) {
        const Transform& t = b->transform();
        SCOPED_TRACE(t.gameObject().name);
        EXPECT_NEAR(t.position().magnitude(), 4.f, 0.08f) << "feet on the ground";
        EXPECT_LT(Vec3::Angle(t.up(), t.position()), 2.f) << "upright";
        EXPECT_LT(b->GetComponent<Rigidbody>()->velocity().magnitude(), 0.5f);
    }
}

// The prototype as a player meets it, driven by keys.
class PrototypeSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        SceneManager::SetActiveSceneIndex(3);
        BuildPrototypeScene(w.scene());
        pen = w.scene().FindFirstObjectOfType<OverLapper>();
        for (DisplayBase* panel : w.scene().FindObjectsOfType<DisplayBase>(/*includeInactive*/ true)) {
            if (panel->gameObject().name == "Win Panel") winPanel = &panel->gameObject();
            if (panel->gameObject().name == "Lose Panel") losePanel = &panel->gameObject();
        }
    }
    // Holds a key for `seconds`, starting at the next frame.
    void Hold(KeyCode key, double seconds) {
        const int frames = static_cast<int>(seconds * 60.0);
        input.script().KeyDown(input.script().frame(), key);
        input.script().KeyUp(input.script().frame() + frames, key);
        w.Step(frames + 1);
    }

    TestWorld w{1.f / 60.f};
    InputDriver input{w};
    OverLapper* pen = nullptr;
    GameObject* winPanel = nullptr;
    GameObject* losePanel = nullptr;
};

TEST_F(PrototypeSceneTest, LeadingTheFlockUpTheMiddleIntoThePenWins) {
    ASSERT_NE(pen, nullptr);
    ASSERT_NE(winPanel, nullptr);
    ASSERT_NE(losePanel, nullptr);
    w.Advance(2.0);  // the flock gathers round the shepherd
    EXPECT_EQ(w.scene().FindFirstObjectOfType<WinLoseManager>()->clipperCount(), 3);
    EXPECT_FALSE(winPanel->activeSelf());
    Hold(KeyCode::RightArrow, 0.1);
    Hold(KeyCode::UpArrow, 2.9);
    w.Advance(5.0);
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
    Hold(KeyCode::UpArrow, 1.0);
    Hold(KeyCode::LeftArrow, 0.6);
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
    Hold(KeyCode::UpArrow, 1.0);
    Hold(KeyCode::LeftArrow, 0.6);
    Hold(KeyCode::UpArrow, 0.8);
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
