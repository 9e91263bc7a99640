#include <gtest/gtest.h>

#include <vector>

#include "engine/time/Time.h"
#include "tests/support/TestWorld.h"

namespace meadow {
namespace {

struct ClockProbe : Component {
    std::vector<double> inSteps;
    std::vector<double> inFrames;
    void FixedUpdate() override { inSteps.push_back(Time::timeAsDouble()); }
    void Update() override { inFrames.push_back(Time::timeAsDouble()); }
};

TEST(FixedStepTimeTest, EachStepOfAFrameSeesItsOwnTime) {
    struct Case {
        float frame;
        float scale;
        int frames;
    };
    // Several steps in one frame, a step every few frames, steps in slowed time, and frames
    // so long that the backlog of steps is dropped.
    const Case cases[] = {{0.1f, 1.f, 3}, {1.f / 60.f, 1.f, 30}, {1.f / 30.f, 0.5f, 20}, {0.3f, 3.f, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "frame " << c.frame << " scale " << c.scale);
        test::TestWorld w(c.frame);
        Time::SetTimeScale(c.scale);
        auto* probe = w.Create("probe")->AddComponent<ClockProbe>();
        std::vector<double> frameEnds;
        for (int i = 0; i < c.frames; ++i) {
            w.Step(1);
            frameEnds.push_back(Time::timeAsDouble());
        }
        ASSERT_FALSE(probe->inSteps.empty());
        // Steps go forward one fixed step apart while no backlog is dropped, and never run
        // ahead of the frame they belong to.
        for (std::size_t i = 1; i < probe->inSteps.size(); ++i) EXPECT_GT(probe->inSteps[i], probe->inSteps[i - 1]);
        const bool dropsBacklog = c.frame * c.scale > 16 * 0.02f;
        if (!dropsBacklog) {
            for (std::size_t i = 0; i < probe->inSteps.size(); ++i)
                EXPECT_NEAR(probe->inSteps[i], 0.02 * static_cast<double>(i + 1), 1e-6) << "step " << i;
        }
        EXPECT_LE(probe->inSteps.back(), frameEnds.back() + 1e-9);
        EXPECT_GT(probe->inSteps.back(), frameEnds.back() - 0.02 - 1e-6) << "the step clock keeps up with the frames";
        // Outside the steps the frame's own time is back.
        ASSERT_EQ(probe->inFrames.size(), frameEnds.size());
        for (std::size_t i = 0; i < frameEnds.size(); ++i) EXPECT_DOUBLE_EQ(probe->inFrames[i], frameEnds[i]);
        EXPECT_FLOAT_EQ(Time::time(), static_cast<float>(frameEnds.back()));
    }
}

TEST(FixedStepTimeTest, ARoutineWaitStartedInAStepCountsFromThatStep) {
    // Five steps fall into each 0.1 s frame; a wait of 0.15 s started in the first step (at
    // 0.02 s) is over by the second frame (0.2 s), not a frame late as if started at 0.1 s.
    test::TestWorld w(0.1f);
    struct Waiter : Component {
        bool asked = false;
        int doneFrame = -1;
        Routine WaitFrom() {
            co_await Wait(0.15);
            doneFrame = static_cast<int>(Time::frameCount());
        }
        void FixedUpdate() override {
            if (!asked) StartRoutine(WaitFrom());
            asked = true;
        }
    };
    auto* waiter = w.Create("w")->AddComponent<Waiter>();
    w.Step(3);
    EXPECT_EQ(waiter->doneFrame, 2);
}

} // namespace
} // namespace meadow
