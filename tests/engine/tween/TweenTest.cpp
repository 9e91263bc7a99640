/*
 * Pins down how tweens behave in a world stepped in frames of 1/64 s: when the start value is
 * read, how ease, loops, delay and time scale shape the value, and how callbacks, kills and
 * destroyed targets end a tween. The tests start tweens on a FloatBox, a local value or a
 * Transform, run a span of seconds and compare. The spans and durations are whole numbers of
 * frames, so a checked moment falls on a frame boundary and the expected values are simple
 * fractions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/time/Time.h"
#include "tests/engine/tween/TweenTestKit.h"

namespace meadow {
namespace {

using test::FloatBox;
using test::FramesFor;
using test::TweenWorld;

TEST(TweenTest, StartValueIsReadWhenTheDelayEnds) {
    TweenWorld w;
    FloatBox box;
    // Delay and duration add up: the start is read at 0.5 s and the end reached at 1.5 s. The four
    // runs below stop at 0.25, 0.5, 1.0 and 1.5 s.
    Tween t = w.tweens.To(box.getter(), box.setter(), 10.f, 1.f).SetDelay(0.5f).SetEase(Ease::Linear);
    w.Run(0.25);
    EXPECT_EQ(box.writes, 0) << "nothing is written during the delay";
    box.value = 4.f;  // moved by someone else before the tween starts
    w.Run(0.25);
    EXPECT_FLOAT_EQ(box.value, 4.f);
    w.Run(0.5);
    EXPECT_FLOAT_EQ(box.value, 7.f);  // halfway from 4 to 10
    EXPECT_TRUE(t.active());
    w.Run(0.5);
    EXPECT_EQ(box.value, 10.f);
    EXPECT_FALSE(t.active());
    // The finished tween has left the manager's count without being killed.
    EXPECT_EQ(w.tweens.activeCount(), 0u);
}

TEST(TweenTest, OutQuadIsTheDefaultEase) {
    TweenWorld w;
    FloatBox box;
    w.tweens.To(box.getter(), box.setter(), 1.f, 1.f);
    w.Run(0.5);
    // OutQuad is 1 - (1 - t)^2, so halfway it gives 1 - 0.25 = 0.75, where linear would give 0.5
    // and in-quad 0.25.
    EXPECT_FLOAT_EQ(box.value, 0.75f);
}

TEST(TweenTest, LoopsRestartOrComeBack) {
    struct Sample {
        // Seconds since the tween began. Samples must be in rising order, because the loop below
        // runs the world by the difference from the one before.
        double at;
        float value;
    };
    struct Case {
        const char* name;
        // The total number of passes, not of repeats: two yoyo passes end back at 2, three end at
        // 6. With -1 the tween has no last pass and stays active. For yoyo, 10.625 s is 21 whole
        // passes and a quarter of the next, which runs backwards: 6 - 4 / 4 = 5.
        int loops;
        LoopType type;
        std::vector<Sample> samples;
        bool completes;
    };
    // From 2 to 6 in 0.5 s, linear.
    const Case cases[] = {
        {"yoyo twice", 2, LoopType::Yoyo, {{0.25, 4.f}, {0.5, 6.f}, {0.625, 5.f}, {1.0, 2.f}, {1.5, 2.f}}, true},
        {"restart twice", 2, LoopType::Restart, {{0.25, 4.f}, {0.625, 3.f}, {1.0, 6.f}, {1.5, 6.f}}, true},
        {"yoyo three times", 3, LoopType::Yoyo, {{0.75, 4.f}, {1.125, 3.f}, {1.5, 6.f}}, true},
        {"yoyo for ever", -1, LoopType::Yoyo, {{10.25, 4.f}, {10.625, 5.f}, {11.0, 2.f}}, false},
        {"restart for ever", -1, LoopType::Restart, {{10.125, 3.f}, {20.375, 5.f}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TweenWorld w;
        FloatBox box{2.f};
        int completions = 0;
        Tween t = w.tweens.To(box.getter(), box.setter(), 6.f, 0.5f)
                      .SetEase(Ease::Linear)
                      .SetLoops(c.loops, c.type)
                      .OnComplete([&] { ++completions; });
        double now = 0.0;
        for (const Sample& s : c.samples) {
            w.Run(s.at - now);
            now = s.at;
            EXPECT_FLOAT_EQ(box.value, s.value) << "at " << s.at;
        }
        EXPECT_EQ(t.active(), !c.completes);
        EXPECT_EQ(completions, c.completes ? 1 : 0);
    }
}

// Three equal tweens part at 0.25 s: a runs out by itself, b is killed with completion, c without.
// The later kills on a and b come after both have ended, so the counters must not move.
TEST(TweenTest, CompletionRunsOnceAndOnlyWhenDue) {
    TweenWorld w;
    FloatBox a, b, c;
    int doneA = 0, doneB = 0, doneC = 0;
    Tween ta = w.tweens.To(a.getter(), a.setter(), 1.f, 0.5f).OnComplete([&] { ++doneA; });
    Tween tb = w.tweens.To(b.getter(), b.setter(), 1.f, 0.5f).OnComplete([&] { ++doneB; });
    Tween tc = w.tweens.To(c.getter(), c.setter(), 1.f, 0.5f).OnComplete([&] { ++doneC; });
    w.Run(0.25);
    tb.Kill(true);  // jumps to the end and completes now
    tc.Kill();      // stops where it is, no completion
    // With the default ease c stands at 0.75 here, still short of 1, so a write after the kill
    // would show.
    const float cStopped = c.value;
    EXPECT_EQ(b.value, 1.f);
    EXPECT_EQ(doneB, 1);
    w.Run(1.0);
    ta.Kill(true);  // already finished: nothing more
    tb.Kill(true);
    EXPECT_EQ(doneA, 1);
    EXPECT_EQ(doneB, 1);
    EXPECT_EQ(doneC, 0);
    EXPECT_EQ(c.value, cStopped);
    EXPECT_EQ(a.value, 1.f);
}

TEST(TweenTest, UpdateCallbackSeesTheValueOfThatFrame) {
    TweenWorld w;
    FloatBox box;
    std::vector<float> seen;
    w.tweens.To(box.getter(), box.setter(), 8.f, 0.25f).SetEase(Ease::Linear).OnUpdate([&] {
        seen.push_back(box.value);
    });
    w.Run(1.0);
    // 0.25 s is 16 frames, and the frame that lands on the end raises the callback too, so 16
    // calls are due and the remaining 0.75 s adds none. The first sees 8 / 16 = 0.5: a tween
    // already moves in the first frame stepped after it is made.
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(FramesFor(0.25)));
    EXPECT_FLOAT_EQ(seen.front(), 0.5f);
    EXPECT_EQ(seen.back(), 8.f);
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]);
}

TEST(TweenTest, SnappingAndRelativeEnds) {
    TweenWorld w;
    FloatBox snapped, relative{3.f};
    std::vector<float> seen;
    w.tweens.To(snapped.getter(), snapped.setter(), 10.f, 1.f).SetEase(Ease::Linear).SetSnapping().OnUpdate([&] {
        seen.push_back(snapped.value);
    });
    // A relative end is a distance from the start value: 3 + 2 = 5 is the goal, and 4 is halfway.
    w.tweens.To(relative.getter(), relative.setter(), 2.f, 0.5f).SetRelative().SetEase(Ease::Linear);
    w.Run(0.25);
    EXPECT_FLOAT_EQ(relative.value, 4.f);
    w.Run(1.0);
    EXPECT_EQ(relative.value, 5.f);
    for (float v : seen) EXPECT_EQ(v, std::round(v));
    EXPECT_EQ(seen.back(), 10.f);
    // Keeps the rounding check above from passing on just a handful of samples.
    EXPECT_GT(seen.size(), 10u);
}

TEST(TweenTest, ZeroDurationEndsInItsFirstFrame) {
    TweenWorld w;
    FloatBox box;
    int done = 0;
    w.tweens.To(box.getter(), box.setter(), 3.f, 0.f).OnComplete([&] { ++done; });
    w.world.Step(1);
    EXPECT_EQ(box.value, 3.f);
    EXPECT_EQ(done, 1);
    // The end value and the completion both came in the single frame above; further frames must
    // not raise the callback again.
    w.world.Step(3);
    EXPECT_EQ(done, 1);
}

TEST(TweenTest, VectorsRotationsAndColoursBlend) {
    TweenWorld w;
    Vec3 v{0, 0, 0};
    Quat q = Quat::identity();
    Rgba c = Rgba::black();
    const Quat endQ = Quat::Euler(0, 90, 0);
    w.tweens.To([&] { return v; }, [&](Vec3 x) { v = x; }, Vec3{2, 4, -6}, 1.f).SetEase(Ease::Linear);
    w.tweens.To([&] { return q; }, [&](Quat x) { q = x; }, endQ, 1.f).SetEase(Ease::Linear);
    // The end colour has alpha 0 while black starts at 1, so alpha has to blend like the other
    // channels and is 0.5 halfway.
    w.tweens.To([&] { return c; }, [&](Rgba x) { c = x; }, Rgba::clear() + Rgba(1, 0.5f, 0, 0), 1.f)
        .SetEase(Ease::Linear);
    w.Run(0.5);
    EXPECT_EQ(v, (Vec3{1, 2, -3}));
    // The halfway turn is compared by angle with a tolerance, since a blended rotation can differ
    // from the one built from Euler angles by rounding.
    EXPECT_NEAR(Quat::Angle(q, Quat::Euler(0, 45, 0)), 0.f, 0.05f);
    EXPECT_EQ(c, (Rgba{0.5f, 0.25f, 0.f, 0.5f}));
    w.Run(0.5);
    EXPECT_EQ(v, (Vec3{2, 4, -6}));
    EXPECT_EQ(q, endQ);
    EXPECT_EQ(c, (Rgba{1.f, 0.5f, 0.f, 0.f}));
}

TEST(TweenTest, TransformBuildersMoveTheRightValues) {
    TweenWorld w;
    GameObject* parent = w.world.Create("parent");
    GameObject* child = w.world.Create("child", &parent->transform());
    Transform& p = parent->transform();
    Transform& c = child->transform();
    p.SetPosition({10, 0, 0});
    c.SetLocalPosition({1, 1, 1});

    w.tweens.Move(p, {10, 0, 4}, 0.5f);
    w.tweens.LocalMove(c, {0, 2, 0}, 0.5f);
    w.tweens.Scale(c, 3.f, 0.5f);
    w.tweens.LocalRotate(c, Quat::Euler(0, 0, 90), 0.5f);
    w.Run(0.5);
    EXPECT_EQ(p.position(), (Vec3{10, 0, 4}));
    EXPECT_EQ(c.localPosition(), (Vec3{0, 2, 0}));
    // The parent is neither turned nor scaled, so the child's world position is the plain sum (10,
    // 0, 4) + (0, 2, 0).
    EXPECT_EQ(c.position(), (Vec3{10, 2, 4}));
    EXPECT_EQ(c.localScale(), (Vec3{3, 3, 3}));
    EXPECT_EQ(c.localRotation(), Quat::Euler(0, 0, 90));

    // One axis at a time leaves the others to whoever else moves them.
    w.tweens.MoveX(p, 0.f, 0.5f);
    w.tweens.MoveZ(p, -2.f, 0.5f);
    w.tweens.Rotate(p, Vec3{0, 180, 0}, 0.5f);
    w.Run(0.5);
    EXPECT_EQ(p.position(), (Vec3{0, 0, -2}));
    EXPECT_EQ(p.rotation(), Quat::Euler(0, 180, 0));
}

TEST(TweenTest, LookAtAimsFromWhereTheObjectIsWhenItStarts) {
    TweenWorld w;
    Transform& t = w.world.Create("eye")->transform();
    w.tweens.LookAt(t, {0, 0, 0}, 0.5f).SetDelay(0.25f);
    w.Run(0.125);
    t.SetPosition({5, 0, 0});  // during the delay
    w.Run(1.0);
    // Seen from (5, 0, 0) the origin lies towards -x, which is left. An aim worked out when the
    // tween was made would have started from the old position, and the look direction would not
    // come out as left.
    EXPECT_EQ(t.forward(), Vec3::left());
}

TEST(TweenTest, TweenOnADestroyedObjectStopsWithoutTouchingIt) {
    // The component writes through a pointer the test keeps; if the tween touched it after
    // the object is gone the write counter would move.
    class Gauge : public Component {
    public:
        float level = 0.f;
    };
    TweenWorld w;
    GameObject* go = w.world.Create("gauge");
    Gauge* gauge = go->AddComponent<Gauge>();
    int writes = 0, completions = 0;
    // The getter and setter hold a raw pointer and say nothing about its life. SetTarget is what
    // ties this tween to the component, so that it can end when the component goes.
    Tween value = w.tweens
                      .To([gauge] { return gauge->level; },
                          [gauge, &writes](float v) {
                              gauge->level = v;
                              ++writes;
                          },
                          1.f, 1.f)
                      .SetTarget(gauge)
                      .OnComplete([&] { ++completions; });
    Tween move = w.tweens.Move(go->transform(), {0, 5, 0}, 1.f).OnComplete([&] { ++completions; });
    Sequence seq = w.tweens.CreateSequence();
    int seqCalls = 0;
    // The callback is due at 0.5 s, right after the scaling, which is later than the object's
    // death.
    seq.Append(w.tweens.Scale(go->transform(), 2.f, 0.5f)).AppendCallback([&] { ++seqCalls; });

    w.Run(0.25);
    const int writesBefore = writes;
    EXPECT_GT(writesBefore, 0);
    w.world.scene().Destroy(go);
    w.world.Step(1);  // the object goes at the end of this frame
    // Taken after the step and not before it, because the tween may still write during the frame
    // in which the object is waiting to be destroyed.
    const int writesAtDeath = writes;
    w.Run(2.0);
    EXPECT_EQ(writes, writesAtDeath);
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(value.active());
    EXPECT_FALSE(move.active());
    // The sequence has no target of its own: it plays on, its dead child is skipped.
    EXPECT_EQ(seqCalls, 1);
    EXPECT_EQ(w.tweens.activeCount(), 0u);
}

TEST(TweenTest, KillTweensOfStopsOnlyThatObjectsTweens) {
    TweenWorld w;
    GameObject* a = w.world.Create("a");
    GameObject* b = w.world.Create("b");
    int doneA = 0;
    w.tweens.Move(a->transform(), {4, 0, 0}, 1.f).OnComplete([&] { ++doneA; });
    w.tweens.Scale(a->transform(), 2.f, 1.f);
    Sequence seq = w.tweens.CreateSequence();
    seq.Append(w.tweens.MoveZ(a->transform(), 9.f, 1.f));  // nested: found too
    Tween tb = w.tweens.Move(b->transform(), {4, 0, 0}, 1.f);
    w.Run(0.25);
    // The game object and its transform are one target.
    EXPECT_EQ(w.tweens.KillTweensOf(a, /*complete=*/true), 3);
    // Each tween has jumped to its end: x comes from Move and z from MoveZ. Both end values
    // survive although the two share one position.
    EXPECT_EQ(a->transform().position(), (Vec3{4, 0, 9}));
    EXPECT_EQ(a->transform().localScale(), (Vec3{2, 2, 2}));
    EXPECT_EQ(doneA, 1);
    EXPECT_EQ(w.tweens.KillTweensOf(a), 0);
    EXPECT_TRUE(tb.active());
    w.Run(1.0);
    EXPECT_EQ(b->transform().position(), (Vec3{4, 0, 0}));
    // Whatever is left of the sequence must not move the object again after its child was killed.
    EXPECT_EQ(a->transform().position(), (Vec3{4, 0, 9}));
}

TEST(TweenTest, TimeScaleZeroFreezesTweensUnlessTheyIgnoreIt) {
    TweenWorld w;
    FloatBox frozen, delayed, free;
    w.tweens.To(frozen.getter(), frozen.setter(), 1.f, 1.f).SetEase(Ease::Linear);
    w.tweens.To(delayed.getter(), delayed.setter(), 1.f, 0.5f).SetDelay(0.5f);
    w.tweens.To(free.getter(), free.setter(), 1.f, 1.f).SetEase(Ease::Linear).SetIgnoreTimeScale();
    w.Run(0.25);
    Time::SetTimeScale(0.f);
    const float held = frozen.value;
    w.Run(2.0);
    EXPECT_EQ(frozen.value, held);
    EXPECT_EQ(delayed.writes, 0);
    EXPECT_EQ(free.value, 1.f);
    Time::SetTimeScale(1.f);
    w.Run(0.125);
    // The tween goes on from where it stopped: 0.25 + 0.125 = 0.375. The two frozen seconds count
    // for nothing.
    EXPECT_FLOAT_EQ(frozen.value, 0.375f);
    EXPECT_EQ(delayed.writes, 0) << "the delay was frozen too";
    // So far 0.375 s of the 0.5 s delay have passed in scaled time; this run takes it to 0.625 s,
    // past the delay.
    w.Run(0.25);
    EXPECT_GT(delayed.writes, 0);
}

TEST(TweenTest, TimeScaleSpeedsTweensUp) {
    TweenWorld w;
    FloatBox box;
    Time::SetTimeScale(2.f);
    w.tweens.To(box.getter(), box.setter(), 1.f, 1.f).SetEase(Ease::Linear);
    w.Run(0.25);
    // A quarter of a second in frames is half a second of tween time at scale 2.
    EXPECT_FLOAT_EQ(box.value, 0.5f);
}

TEST(TweenTest, StaleHandlesDoNothing) {
    // Declared outside the block so that the handle outlives the world and the manager that made
    // it.
    Tween outlived;
    {
        TweenWorld w;
        FloatBox a, b;
        Tween old = w.tweens.To(a.getter(), a.setter(), 1.f, 0.125f);
        w.Run(0.5);
        EXPECT_FALSE(old.active());
        // The finished tween's place is reused; the old handle must not reach the new one.
        Tween fresh = w.tweens.To(b.getter(), b.setter(), 1.f, 0.5f);
        old.Kill();
        old.SetEase(Ease::InBounce).SetLoops(3).OnComplete([] { FAIL() << "stale handle reached a tween"; });
        EXPECT_TRUE(fresh.active());
        EXPECT_FALSE(old == fresh);
        // Lets the new tween finish, so that a callback wrongly attached to it would fire and fail
        // the test.
        w.Run(1.0);
        EXPECT_EQ(b.value, 1.f);
        // Has ten seconds to go when the block closes, so it is the end of its world that makes it
        // inactive, not its own completion.
        outlived = w.tweens.To(a.getter(), a.setter(), 5.f, 10.f);
    }
    // Its scene is gone.
    EXPECT_FALSE(outlived.active());
    outlived.Kill(true);
    outlived.SetDelay(1.f);
    // A dead handle answers 0 here, not the 10 it was made with.
    EXPECT_EQ(outlived.duration(), 0.f);
    EXPECT_FALSE(Tween().active());
}

TEST(TweenTest, UnknownEaseNameKeepsTheEaseAndSaysSo) {
    TweenWorld w;
    FloatBox box;
    w.tweens.To(box.getter(), box.setter(), 1.f, 1.f).SetEase("in-quad").SetEase("in-quadratic");
    EXPECT_TRUE(w.world.log().DiagContains("in-quadratic"));
    w.Run(0.5);
    // In-quad is t squared, 0.25 at halfway. Had the unknown name brought back the default ease,
    // the value would be 0.75.
    EXPECT_FLOAT_EQ(box.value, 0.25f);
}

TEST(TweenTest, TweenMadeInACallbackRunsFromTheNextFrame) {
    TweenWorld w;
    FloatBox first, second;
    w.tweens.To(first.getter(), first.setter(), 1.f, 0.25f).OnComplete([&] {
        w.tweens.To(second.getter(), second.setter(), 1.f, 0.25f).SetEase(Ease::Linear);
    });
    w.Run(0.25);
    EXPECT_EQ(first.value, 1.f);
    // The second tween was made while the frame that ended the first was still running, and it
    // gets no write in that frame.
    EXPECT_EQ(second.writes, 0);
    w.Run(0.125);
    // Eight of its sixteen frames have passed, so its first step came in the very next frame and
    // none was lost.
    EXPECT_FLOAT_EQ(second.value, 0.5f);
}

} // namespace
} // namespace meadow
