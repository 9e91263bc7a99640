/*
 * Checks the timing and lifetime of a component's routines and of its calls scheduled by name,
 * stepping a test world with a fixed frame length. Stepper's coroutines log how far they got and
 * in which frame, while Caller logs each named call with its time, so the tests compare progress
 * after a given number of steps. They also cover how pending work ends: by being stopped or
 * cancelled, or with its object. The last part places end-of-frame calls between a scene system's
 * Render and EndFrame.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/time/Time.h"
#include "tests/support/TestWorld.h"

namespace meadow {
namespace {

class Stepper : public Component {
public:
    std::vector<std::string> log;
    std::vector<std::int64_t> frames;

    // Each stage logs before the next wait, so the size of log tells how many waits have ended,
    // and the difference between two entries in frames gives the length of a wait in frames.
    Routine WaitTwice(double seconds) {
        log.push_back("first");
        frames.push_back(Time::frameCount());
        co_await Wait(seconds);
        log.push_back("second");
        frames.push_back(Time::frameCount());
        co_await Wait(seconds);
        log.push_back("third");
        frames.push_back(Time::frameCount());
    }
    // Records a frame number before each suspension, so "done" comes count frames after the start:
    // started between steps with 3, it is logged in the third step.
    Routine EveryFrame(int count) {
        for (int i = 0; i < count; ++i) {
            frames.push_back(Time::frameCount());
            co_await NextFrame();
        }
        log.push_back("done");
    }
};

// No Step is made: "first" can only have been logged from within StartRoutine.
TEST(RoutineTest, FirstStepRunsInsideTheStartCall) {
    test::TestWorld w;
    auto* s = w.Create("a")->AddComponent<Stepper>();
    s->StartRoutine(s->WaitTwice(0.2));
    EXPECT_EQ(s->log, (std::vector<std::string>{"first"}));
}

// A wait resumes in the first frame after at least that much scaled time.
TEST(RoutineTest, WaitResumesInTheFirstFrameAfterItsTime) {
    struct Case {
        float frame;
        double wait;
        std::int64_t framesToResume;
    };
    // At 0.03 a frame, six frames give 0.18 and the seventh 0.21, so a wait of 0.2 resumes in the
    // seventh. A wait of zero still costs one frame.
    std::vector<Case> cases = {
        {1.f / 60.f, 0.2, 12}, {0.02f, 0.2, 10}, {0.03f, 0.2, 7}, {0.1f, 0.05, 1}, {0.02f, 0.0, 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "frame " << c.frame << " wait " << c.wait);
        test::TestWorld w(c.frame);
        w.Step(1);
        auto* s = w.Create("a")->AddComponent<Stepper>();
        s->StartRoutine(s->WaitTwice(c.wait));
        // Stops one frame short of the expected one, which is Step(0) when the wait lasts a single
        // frame.
        w.Step(static_cast<int>(c.framesToResume) - 1);
        EXPECT_EQ(s->log.size(), 1u) << "resumed early";
        w.Step(1);
        // Has to be an ASSERT, since frames[1] below exists only if the routine resumed.
        ASSERT_EQ(s->log.size(), 2u) << "not resumed on time";
        EXPECT_EQ(s->frames[1] - s->frames[0], c.framesToResume);
    }
}

TEST(RoutineTest, TimeScaleZeroFreezesWaitsButNotNextFrame) {
    test::TestWorld w(0.1f);
    auto* s = w.Create("a")->AddComponent<Stepper>();
    s->StartRoutine(s->WaitTwice(0.15));
    // Set while the wait is already pending, so the 20 frames below add nothing to it. Back at
    // scale 1, two frames of 0.1 cover the 0.15.
    Time::SetTimeScale(0.f);
    w.Step(20);
    EXPECT_EQ(s->log.size(), 1u);
    auto* f = w.Create("b")->AddComponent<Stepper>();
    f->StartRoutine(f->EveryFrame(3));
    w.Step(3);
    EXPECT_EQ(f->log, (std::vector<std::string>{"done"}));
    Time::SetTimeScale(1.f);
    w.Step(2);
    EXPECT_EQ(s->log.size(), 2u);
}

TEST(RoutineTest, StoppingAllRoutinesSkipsTheirRemainingSteps) {
    test::TestWorld w(0.1f);
    auto* s = w.Create("a")->AddComponent<Stepper>();
    s->StartRoutine(s->WaitTwice(0.1));
    s->StartRoutine(s->EveryFrame(10));
    auto* other = w.Create("b")->AddComponent<Stepper>();
    other->StartRoutine(other->EveryFrame(3));
    // This frame ends the first 0.1 wait, which is why "second" is still expected in the log after
    // the stop, but "third" is not.
    w.Step(1);
    s->StopAllRoutines();
    std::size_t before = s->frames.size();
    w.Step(10);
    EXPECT_EQ(s->log, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(s->frames.size(), before);
    EXPECT_EQ(other->log, (std::vector<std::string>{"done"})) << "another component's routine was stopped";
    EXPECT_EQ(w.scene().routines().size(), 0u);
}

TEST(RoutineTest, RoutinesEndWithTheirObject) {
    struct Case {
        const char* name;
        bool destroy;  // otherwise deactivate
    };
    // Deactivating is enough to end routines for good: in both cases none may be left in the
    // scene, although EveryFrame had most of its 100 frames to go.
    for (Case c : {Case{"destroyed", true}, Case{"deactivated", false}}) {
        SCOPED_TRACE(c.name);
        test::TestWorld w(0.1f);
        GameObject* go = w.Create("a");
        auto* s = go->AddComponent<Stepper>();
        s->StartRoutine(s->EveryFrame(100));
        w.Step(2);
        if (c.destroy)
            w.scene().Destroy(go);
        else
            go->SetActive(false);
        w.Step(3);
        EXPECT_EQ(w.scene().routines().size(), 0u);
    }
}

TEST(RoutineTest, ARoutineThatStopsItselfEndsAtItsWait) {
    test::TestWorld w(0.1f);
    struct SelfStopper : Component {
        int steps = 0;
        Routine Run() {
            ++steps;
            // Called while this very routine is running, so it cannot cut the body short at once;
            // execution goes on to the co_await and is never resumed, leaving steps at 1.
            StopAllRoutines();
            co_await NextFrame();
            ++steps;
        }
    };
    auto* s = w.Create("a")->AddComponent<SelfStopper>();
    s->StartRoutine(s->Run());
    w.Step(3);
    EXPECT_EQ(s->steps, 1);
    EXPECT_EQ(w.scene().routines().size(), 0u);
}

TEST(RoutineTest, RefusedOnAnInactiveObject) {
    test::TestWorld w;
    GameObject* go = w.Create("a");
    auto* s = go->AddComponent<Stepper>();
    go->SetActive(false);
    // The body must not run even up to its first wait, so log stays empty, and the returned id
    // tests as false.
    RoutineId id = s->StartRoutine(s->WaitTwice(0.1));
    EXPECT_FALSE(id);
    EXPECT_TRUE(s->log.empty());
}

class Caller : public Component {
public:
    std::vector<std::pair<std::string, double>> calls;
    // Invoke finds its targets by these registered names. The lambdas capture this, so a pending
    // call must not outlast the component.
    Caller() {
        RegisterInvokable("Ping", [this] { calls.emplace_back("Ping", Time::timeAsDouble()); });
        RegisterInvokable("Pong", [this] { calls.emplace_back("Pong", Time::timeAsDouble()); });
    }
};

TEST(InvokeTest, InvokeFiresOnceAfterItsDelay) {
    test::TestWorld w(0.1f);
    auto* c = w.Create("a")->AddComponent<Caller>();
    c->Invoke("Ping", 0.3f);
    // Two frames reach 0.2 of the 0.3 delay, so nothing has fired; the third frame does it.
    w.Step(2);
    EXPECT_TRUE(c->calls.empty());
    w.Step(1);
    ASSERT_EQ(c->calls.size(), 1u);
    EXPECT_NEAR(c->calls[0].second, 0.3, 1e-6);
    w.Step(10);
    EXPECT_EQ(c->calls.size(), 1u);
    EXPECT_FALSE(c->IsInvoking());
}

// Scheduled from Start, as game code does: the first call comes in that same frame.
TEST(InvokeTest, InvokeRepeatingFiresAtOnceThenEveryPeriod) {
    test::TestWorld w(0.1f);
    struct Kicker : Caller {
        void Start() override { InvokeRepeating("Ping", 0.f, 0.5f); }
    };
    w.Step(1);
    auto* k = w.Create("a")->AddComponent<Kicker>();
    w.Step(1);
    ASSERT_EQ(k->calls.size(), 1u);
    const double first = k->calls[0].second;
    EXPECT_NEAR(first, Time::timeAsDouble(), 1e-9);
    // Ten frames of 0.1 cover two periods of 0.5, which with the first call makes three.
    w.Step(10);
    ASSERT_EQ(k->calls.size(), 3u);
    EXPECT_NEAR(k->calls[1].second - first, 0.5, 1e-6);
    EXPECT_NEAR(k->calls[2].second - first, 1.0, 1e-6);
}

TEST(InvokeTest, CancelInvokeDropsEveryPendingCallOfThatComponentOnly) {
    test::TestWorld w(0.1f);
    auto* a = w.Create("a")->AddComponent<Caller>();
    auto* b = w.Create("b")->AddComponent<Caller>();
    a->Invoke("Ping", 0.2f);
    // Due earlier than the single call and repeating, so the cancel has to clear both kinds at
    // once.
    a->InvokeRepeating("Pong", 0.1f, 0.1f);
    b->Invoke("Ping", 0.2f);
    EXPECT_TRUE(a->IsInvoking("Pong"));
    a->CancelInvoke();
    w.Step(5);
    EXPECT_TRUE(a->calls.empty());
    EXPECT_EQ(b->calls.size(), 1u);
}

TEST(InvokeTest, CancelByNameKeepsTheOthers) {
    test::TestWorld w(0.1f);
    auto* a = w.Create("a")->AddComponent<Caller>();
    a->Invoke("Ping", 0.1f);
    a->Invoke("Pong", 0.1f);
    a->CancelInvoke("Ping");
    w.Step(2);
    ASSERT_EQ(a->calls.size(), 1u);
    EXPECT_EQ(a->calls[0].first, "Pong");
}

TEST(InvokeTest, UnknownNameIsReportedAndIgnored) {
    test::TestWorld w;
    auto* a = w.Create("a")->AddComponent<Caller>();
    a->Invoke("Nope", 0.f);
    w.Step(1);
    EXPECT_TRUE(a->calls.empty());
    EXPECT_TRUE(w.log().DiagContains("Nope"));
}

TEST(InvokeTest, TimedCallsDieWithTheirComponent) {
    test::TestWorld w(0.1f);
    GameObject* go = w.Create("a");
    auto* a = go->AddComponent<Caller>();
    a->InvokeRepeating("Ping", 0.f, 0.1f);
    w.scene().Destroy(go);
    w.Step(5);  // must not call into the destroyed component
    // The object behind a is gone by now, so nothing here may read through the pointer.
    EXPECT_FALSE(w.scene().invokes().IsPending(a));
}

// Notes, at each frame's drawing and once its destroyed objects are gone, what was called.
struct PhaseLog : SceneSystem {
    using SceneSystem::SceneSystem;
    // Must be set before the first frame, as both hooks dereference it.
    const Caller* caller = nullptr;
    std::vector<std::string> log;
    void Render() override { log.push_back("render " + std::to_string(caller->calls.size())); }
    void EndFrame() override { log.push_back("end " + std::to_string(caller->calls.size())); }
};

TEST(InvokeTest, AnEndOfFrameCallComesOnceAfterTheDrawingUnlessCancelled) {
    test::TestWorld w(0.1f);
    struct Again : Caller {
        Again() {
            RegisterInvokable("Again", [this] {
                calls.emplace_back("Again", Time::timeAsDouble());
                // Runs while end-of-frame calls are being made; had it joined the same round, the
                // first frame would end with 2 calls instead of 1.
                InvokeAtEndOfFrame("Ping");
            });
        }
    };
    auto* c = w.Create("a")->AddComponent<Again>();
    auto& phases = w.scene().GetSystem<PhaseLog>();
    phases.caller = c;
    c->InvokeAtEndOfFrame("Again");
    EXPECT_TRUE(c->IsInvoking("Again"));
    w.Step(1);
    // Asked for from inside an end-of-frame call, it waits for the next frame's end.
    EXPECT_EQ(phases.log, (std::vector<std::string>{"render 0", "end 1"}));
    w.Step(2);
    // The second frame draws with 1 call and makes Ping at its end, giving 2; the third makes
    // none, so the count stays at 2.
    EXPECT_EQ(phases.log, (std::vector<std::string>{"render 0", "end 1", "render 1", "end 2", "render 2", "end 2"}));
    ASSERT_EQ(c->calls.size(), 2u);
    EXPECT_EQ(c->calls[1].first, "Ping");

    c->InvokeAtEndOfFrame("Ping");
    // Cancelling also covers end-of-frame calls, not just delayed ones, so the next frame leaves
    // the count alone.
    c->CancelInvoke();
    w.Step(1);
    EXPECT_EQ(c->calls.size(), 2u);
    EXPECT_FALSE(c->IsInvoking());
}

} // namespace
} // namespace meadow
