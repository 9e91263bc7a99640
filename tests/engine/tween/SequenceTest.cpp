/*
 * Checks how a sequence lays tweens, intervals and callbacks on one timeline and plays them. The
 * tests build a sequence first, then advance the world in steps that are multiples of the 1/64 s
 * frame, and compare box values and journal lines with times worked out by hand. The build order
 * matters, since Append places a part at the current end and a sequence that has started takes no
 * more parts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/tween/TweenNode.h"
#include "tests/engine/tween/TweenTestKit.h"

namespace meadow {
namespace {

using test::FloatBox;
using test::Journal;
using test::TweenWorld;
using Lines = std::vector<std::string>;

// Linear, so that a value can be read straight off the elapsed time.
Tween Linear(TweenManager& tm, FloatBox& box, float end, float duration) {
    return tm.To(box.getter(), box.setter(), end, duration).SetEase(Ease::Linear);
}

TEST(SequenceTest, AppendInsertAndCallbacksRunInOrderAtTheirTimes) {
    TweenWorld w;
    FloatBox a, b, c;
    Journal j;
    // A takes 0 to 0.5 s, a gap follows until 0.75, and B takes 0.75 to 1. C is inserted at 0.25
    // and ends together with A, which lengthens nothing.
    Sequence seq = w.tweens.CreateSequence();
    seq.AppendCallback(j.Stamp("start"))
        .Append(Linear(w.tweens, a, 1.f, 0.5f).OnComplete(j.Stamp("A done")))
        .AppendCallback(j.Stamp("after A"))
        .AppendInterval(0.25f)
        .Append(Linear(w.tweens, b, 1.f, 0.25f).OnComplete(j.Stamp("B done")))
        .InsertCallback(0.25f, j.Stamp("quarter"))
        .Insert(0.25f, Linear(w.tweens, c, 1.f, 0.25f).OnComplete(j.Stamp("C done")))
        .OnComplete(j.Stamp("sequence done"));
    EXPECT_EQ(seq.duration(), 1.f);
    EXPECT_EQ(w.tweens.activeCount(), 1u) << "children are driven by the sequence";

    w.Run(0.375);
    // At 0.375 s A is 0.375 / 0.5 through, while C is 0.125 / 0.25 through.
    EXPECT_FLOAT_EQ(a.value, 0.75f);
    EXPECT_FLOAT_EQ(c.value, 0.5f);
    EXPECT_EQ(b.writes, 0);
    b.value = 0.5f;  // B reads its start when the timeline reaches it
    w.Run(0.5);
    // At 0.875 s B is halfway from 0.5 to 1. Had it read its start when it was built, it would be
    // at 0.5.
    EXPECT_FLOAT_EQ(b.value, 0.75f);
    w.Run(0.5);
    // The opening callback is stamped with the end of the first frame. At 0.5 s both tweens
    // complete before the callback placed there, although C was added after it.
    EXPECT_EQ(j.lines, (Lines{"start@0.015625", "quarter@0.25", "A done@0.5", "C done@0.5", "after A@0.5",
                              "B done@1", "sequence done@1"}));
    EXPECT_EQ(a.value, 1.f);
    EXPECT_EQ(b.value, 1.f);
    EXPECT_EQ(c.value, 1.f);
    EXPECT_FALSE(seq.active());
}

TEST(SequenceTest, EaseAndDelayApplyToTheWholeTimeline) {
    TweenWorld w;
    FloatBox box;
    Journal j;
    Sequence seq = w.tweens.CreateSequence();
    seq.Append(Linear(w.tweens, box, 1.f, 1.f))
        .InsertCallback(0.5f, j.Stamp("middle of the timeline"))
        .SetDelay(0.25f)
        .SetEase(Ease::InQuad);
    w.Run(0.1875);
    // 0.1875 s is still inside the delay, and the box must not be written before play starts.
    EXPECT_EQ(box.writes, 0);
    // Brings the clock to 0.75 s, which is 0.5 s of play after the delay.
    w.Run(0.5625);
    EXPECT_FLOAT_EQ(box.value, 0.25f);  // InQuad(0.5) of the timeline
    w.Run(0.5);
    EXPECT_EQ(box.value, 1.f);
    // InQuad reaches 0.5 at sqrt(0.5) = 0.7071 s of play; the first frame past it ends at
    // 0.71875 s, after the 0.25 s delay.
    EXPECT_EQ(j.lines, (Lines{"middle of the timeline@0.96875"}));
}

TEST(SequenceTest, OvershootingEaseCompletesEveryPartOnce) {
    // OutElastic swings the timeline past its end and back several times; nothing may complete
    // twice.
    TweenWorld w;
    FloatBox a, b;
    // overshootFrames counts frames in which B has completed but sits below its end again. Near
    // 0.3 s the ease is 1 + 2^-3 sin(270 deg) = 0.875, which puts B back at 0.75.
    int doneA = 0, doneB = 0, middle = 0, doneSeq = 0, overshootFrames = 0;
    Sequence seq = w.tweens.CreateSequence();
    seq.Append(Linear(w.tweens, a, 1.f, 0.5f).OnComplete([&] { ++doneA; }))
        .AppendCallback([&] { ++middle; })
        .Append(Linear(w.tweens, b, 1.f, 0.5f).OnComplete([&] { ++doneB; }))
        .SetEase(Ease::OutElastic)
        .OnUpdate([&] { overshootFrames += doneB == 1 && b.value < 1.f; })
        .OnComplete([&] { ++doneSeq; });
    w.Run(2.0);
    EXPECT_GT(overshootFrames, 0) << "the timeline came back after reaching its end";
    EXPECT_EQ(doneA, 1);
    EXPECT_EQ(middle, 1);
    EXPECT_EQ(doneB, 1);
    EXPECT_EQ(doneSeq, 1);
    EXPECT_EQ(a.value, 1.f);
    EXPECT_EQ(b.value, 1.f);
}

TEST(SequenceTest, ChildrenAtTimeZeroWithAYoyoChild) {
    // Three parts laid at time 0: x and z across the whole second, y up and back down in two
    // yoyo half-seconds carrying the update and completion steps.
    TweenWorld w;
    Transform& t = w.world.Create("fence")->transform();
    int updates = 0, completions = 0;
    float peak = 0.f;
    Sequence seq = w.tweens.CreateSequence();
    seq.Insert(0.f, w.tweens.MoveX(t, 4.f, 1.f).SetEase(Ease::Linear))
        .Insert(0.f, w.tweens.MoveZ(t, -2.f, 1.f).SetEase(Ease::Linear))
        .Insert(0.f, w.tweens.MoveY(t, 3.f, 0.5f)
                         .SetEase(Ease::Linear)
                         .SetLoops(2, LoopType::Yoyo)
                         .OnUpdate([&] {
                             ++updates;
                             peak = std::max(peak, t.position().y);
                         })
                         .OnComplete([&] { ++completions; }))
        .SetEase(Ease::Linear);
    // The two half-second loops fill the same second as x and z, so all three end together.
    EXPECT_EQ(seq.duration(), 1.f);
    w.Run(0.5);
    // Half a second is the turn of the yoyo: y is at its top while x and z are halfway.
    EXPECT_EQ(t.position(), (Vec3{2, 3, -1}));
    w.Run(1.0);
    EXPECT_EQ(t.position(), (Vec3{4, 0, -2}));
    EXPECT_EQ(peak, 3.f);
    // The child's update runs once a frame through both loops, and its completion comes once,
    // after the last.
    EXPECT_EQ(updates, test::FramesFor(1.0));
    EXPECT_EQ(completions, 1);
}

TEST(SequenceTest, SequenceLoops) {
    struct Sample {
        // Measured from the start of the run, not from the sample before.
        double at;
        float value;
    };
    struct Case {
        const char* name;
        LoopType type;
        std::vector<Sample> samples;
        // The callback sits at the end of the timeline. Restart arrives there in both loops; yoyo
        // turns round there and meets it once.
        int endCallbacks;
        // Playing backwards through the first tween is not a completion, so yoyo reports one where
        // restart reports two.
        int firstDone;
    };
    // One box: 0 to 1 in 0.25 s, then 1 to 2 in 0.25 s, a callback at the end; two loops.
    const Case cases[] = {
        {"restart", LoopType::Restart, {{0.375, 1.5f}, {0.625, 0.5f}, {1.0, 2.f}}, 2, 2},
        {"yoyo", LoopType::Yoyo, {{0.375, 1.5f}, {0.625, 1.5f}, {0.875, 0.5f}, {1.0, 0.f}}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TweenWorld w;
        FloatBox box;
        int endCalls = 0, firstDone = 0, seqDone = 0;
        Sequence seq = w.tweens.CreateSequence();
        seq.Append(Linear(w.tweens, box, 1.f, 0.25f).OnComplete([&] { ++firstDone; }))
            .Append(Linear(w.tweens, box, 2.f, 0.25f))
            .AppendCallback([&] { ++endCalls; })
            .SetLoops(2, c.type)
            .OnComplete([&] { ++seqDone; });
        double now = 0.0;
        for (const Sample& s : c.samples) {
            w.Run(s.at - now);
            now = s.at;
            // At 0.625 s restart is 0.125 s into its second loop, at 0.5, so the first tween
            // begins again from 0 and not from the 2 it was left at. Yoyo is 0.125 s into the way
            // back, at timeline 0.375, which gives 1.5.
            EXPECT_FLOAT_EQ(box.value, s.value) << "at " << s.at;
        }
        w.Run(0.5);
        EXPECT_EQ(endCalls, c.endCallbacks);
        EXPECT_EQ(firstDone, c.firstDone);
        EXPECT_EQ(seqDone, 1);
    }
}

TEST(SequenceTest, NestedSequencePlaysInsideItsParent) {
    TweenWorld w;
    FloatBox a, b;
    Journal j;
    Sequence inner = w.tweens.CreateSequence();
    inner.Append(Linear(w.tweens, a, 1.f, 0.25f)).AppendCallback(j.Stamp("inner end"));
    Sequence outer = w.tweens.CreateSequence();
    outer.AppendInterval(0.25f)
        .Append(inner)
        .Append(Linear(w.tweens, b, 1.f, 0.25f).SetDelay(0.125f))
        .AppendCallback(j.Stamp("outer end"));
    // 0.25 of interval, 0.25 of inner, then 0.125 of delay and 0.25 of tween: a child's delay
    // takes up room on the timeline.
    EXPECT_EQ(outer.duration(), 0.875f);
    w.Run(0.375);
    EXPECT_FLOAT_EQ(a.value, 0.5f);
    // Reaches 0.5625 s. B's slot began at 0.5, but its delay lasts until 0.625.
    w.Run(0.1875);
    EXPECT_EQ(b.writes, 0) << "the child's own delay holds it back";
    w.Run(0.1875);
    EXPECT_FLOAT_EQ(b.value, 0.5f);
    w.Run(0.5);
    EXPECT_EQ(j.lines, (Lines{"inner end@0.5", "outer end@0.875"}));
    EXPECT_EQ(b.value, 1.f);
}

TEST(SequenceTest, BuildingIsRefusedWhereItWouldBreakTheTimeline) {
    TweenWorld w;
    FloatBox running, late, shared;
    Tween alreadyRunning = Linear(w.tweens, running, 1.f, 0.5f);
    Sequence started = w.tweens.CreateSequence();
    started.Append(Linear(w.tweens, late, 1.f, 0.25f));
    // Lets both the lone tween and the sequence start, which is what closes them to the building
    // below.
    w.Run(0.125);

    Sequence seq = w.tweens.CreateSequence();
    seq.Append(alreadyRunning);  // has started on its own
    EXPECT_EQ(seq.duration(), 0.f);
    seq.Append(seq);  // itself
    EXPECT_EQ(seq.duration(), 0.f);
    Tween once = Linear(w.tweens, shared, 1.f, 0.25f);
    Sequence other = w.tweens.CreateSequence();
    seq.Append(once);
    other.Append(once);  // already in seq
    // Only once has been accepted; the refused parts added no length.
    EXPECT_EQ(seq.duration(), 0.25f);
    EXPECT_EQ(other.duration(), 0.f);
    // Accepted, and it makes seq a child of other, so the next Append would close a loop.
    other.Append(seq);
    seq.Append(other);  // would nest in each other
    EXPECT_EQ(seq.duration(), 0.25f);

    started.AppendInterval(5.f).AppendCallback([] {});
    EXPECT_EQ(started.duration(), 0.25f);

    // The refused tween keeps running on its own.
    w.Run(0.375);
    // The clock is at 0.5 s, the tween's full length, so the refused Append neither paused nor
    // restarted it.
    EXPECT_EQ(running.value, 1.f);
    EXPECT_EQ(late.value, 1.f);
}

TEST(SequenceTest, KillWithCompleteFinishesEveryPartInOrder) {
    TweenWorld w;
    FloatBox a, b;
    Journal j;
    Sequence seq = w.tweens.CreateSequence();
    seq.Append(Linear(w.tweens, a, 1.f, 0.5f).OnComplete(j.Note("A")))
        .AppendCallback(j.Note("between"))
        .Append(Linear(w.tweens, b, 1.f, 0.5f).OnComplete(j.Note("B")))
        .OnComplete(j.Note("sequence"));
    w.Run(0.25);
    seq.Kill(true);
    // A second kill must do nothing: the journal below holds each line once.
    seq.Kill(true);
    w.Run(1.0);
    EXPECT_EQ(j.lines, (Lines{"A", "between", "B", "sequence"}));
    EXPECT_EQ(a.value, 1.f);
    EXPECT_EQ(b.value, 1.f);
}

TEST(SequenceTest, KilledChildStaysPutWhileTheRestPlays) {
    TweenWorld w;
    FloatBox a, b;
    Tween first = Linear(w.tweens, a, 1.f, 0.5f);
    Sequence seq = w.tweens.CreateSequence();
    // Join puts both at time 0. Were they laid end to end, b would be at 0.5 and not 1 after 0.75
    // s.
    seq.Join(first).Join(Linear(w.tweens, b, 1.f, 0.5f));
    w.Run(0.25);
    first.Kill();
    EXPECT_FALSE(first.active());
    w.Run(0.5);
    // A plain Kill leaves the value where it was at 0.25 s, halfway, and the sequence does not
    // move it again.
    EXPECT_FLOAT_EQ(a.value, 0.5f);
    EXPECT_EQ(b.value, 1.f);
}

} // namespace
} // namespace meadow
