/*
 * Checks the order of work inside one engine frame, how scene loads are recorded by a test world,
 * and how command-line options are parsed. For the frame order, a scene system, a component and
 * the input hook append a word to one shared list as they are called, and the list of a single
 * frame is compared with the expected sequence.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/AppOptions.h"
#include "engine/app/SceneManager.h"
#include "engine/scene/SceneSystem.h"
#include "tests/support/TestWorld.h"

namespace meadow {
namespace {

// Nothing empties this list between tests, so a test clears it itself just before the frame it
// measures.
std::vector<std::string> g_order;

struct PhaseSystem : SceneSystem {
    using SceneSystem::SceneSystem;
    void FixedStep(float) override { g_order.push_back("physics"); }
    void PostUpdate(float) override { g_order.push_back("tweens"); }
    void PreLateUpdate(float) override { g_order.push_back("agents"); }
    void Render() override { g_order.push_back("render"); }
    void EndFrame() override { g_order.push_back("end"); }
};

struct PhaseComponent : Component {
    bool routineStarted = false;
    PhaseComponent() { RegisterInvokable("Call", [] { g_order.push_back("timed call"); }); }
    Routine Loop() {
        // The wait comes before the entry, so each pass hands control back to the frame loop and
        // adds one word per resume.
        for (;;) {
            co_await NextFrame();
            g_order.push_back("routine");
        }
    }
    void Start() override {
        StartRoutine(Loop());
        // The 0.001 s period is far shorter than the 0.02 s frame, so the call is due in the
        // measured frame. The expected list holds it once, not 20 times.
        InvokeRepeating("Call", 0.f, 0.001f);
    }
    void FixedUpdate() override { g_order.push_back("FixedUpdate"); }
    void Update() override { g_order.push_back("Update"); }
    void LateUpdate() override { g_order.push_back("LateUpdate"); }
    void OnDestroy() override { g_order.push_back("OnDestroy"); }
};

TEST(FrameLoopTest, OneFrameRunsThePhasesInOrder) {
    // A 0.02 s frame is as long as one fixed step, so FixedUpdate and physics appear once each.
    test::TestWorld w(0.02f);
    // The result is not used; the call brings the system into the scene so that its phases are
    // run.
    w.scene().GetSystem<PhaseSystem>();
    GameObject* go = w.Create("a");
    go->AddComponent<PhaseComponent>();
    int polls = 0;
    w.loop().pollInput = [&] {
        ++polls;
        g_order.push_back("input");
    };
    w.Step(1);
    // The first frame takes care of Start, so its entries are dropped. Destroy is then called
    // before the second frame, yet the object still gets its updates there: OnDestroy comes only
    // after render.
    g_order.clear();
    w.scene().Destroy(go);
    w.Step(1);
    EXPECT_EQ(polls, 2);
    EXPECT_EQ(g_order, (std::vector<std::string>{"FixedUpdate", "physics", "input", "Update", "routine", "timed call",
                                                  "tweens", "agents", "LateUpdate", "render", "OnDestroy", "end"}));
}

TEST(SceneManagerTest, ATestWorldRecordsSceneLoadsAndNothingElseAnswersThem) {
    {
        test::TestWorld w;
        SceneManager::LoadScene(SceneManager::activeSceneIndex());
        SceneManager::LoadScene(3);
        EXPECT_EQ(w.sceneLoads(), (std::vector<int>{0, 3}));
    }
    // The test world is gone by now, so the request is answered with a diagnostic naming the
    // scene.
    LogCapture log;
    SceneManager::LoadScene(1);
    EXPECT_TRUE(log.DiagContains("scene 1"));
}

TEST(AppOptionsTest, ParsesOptionsAndNamesTheBadOne) {
    std::string error;
    auto ok = AppOptions::Parse({"--headless", "--frames", "120", "--size", "270x480", "--seed", "9", "--screenshot",
                                 "shot.png", "--scene", "Demo"},
                                error);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(ok->mode, AppOptions::Mode::Headless);
    EXPECT_EQ(ok->frames, 120);
    EXPECT_EQ(ok->width, 270);
    EXPECT_EQ(ok->height, 480);
    EXPECT_EQ(ok->seed.value_or(0), 9u);
    EXPECT_EQ(ok->screenshotPath, "shot.png");
    EXPECT_EQ(ok->scene, "Demo");

    struct Bad {
        std::vector<std::string> args;
        const char* mentions;
    };
    const Bad bad[] = {
        {{"--frames"}, "--frames"},      {{"--frames", "ten"}, "--frames"}, {{"--frames", "0"}, "--frames"},
        {{"--size", "100"}, "--size"},   {{"--size", "9x9"}, "--size"},     {{"--seconds", "-1"}, "--seconds"},
        {{"--seed", "-3"}, "--seed"},    {{"--bogus"}, "--bogus"},          {{"--seconds", "nan"}, "--seconds"},
    };
    for (const Bad& b : bad) {
        // Emptied for each case, so that a message left by the case before cannot satisfy the
        // search below.
        error.clear();
        EXPECT_FALSE(AppOptions::Parse(b.args, error)) << b.mentions;
        EXPECT_NE(error.find(b.mentions), std::string::npos) << error;
    }
}

} // namespace
} // namespace meadow
