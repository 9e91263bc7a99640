/*
 * Checks the jump and shake tweens by recording the position after every frame and measuring the
 * recorded path. Jumps must peak at their power above the straight line from start to end, and
 * land exactly. Shakes must stay within their strength, return to their origin and repeat for the
 * same seed. ShakePath runs one shake in a world of its own and hands back its offsets; the jump
 * tests and the transform shake drive a TweenWorld directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/engine/tween/TweenTestKit.h"

namespace meadow {
namespace {

using test::FramesFor;
using test::Journal;
using test::TweenWorld;

TEST(JumpTest, LandsExactlyOnItsEndAndPeaksAtItsPower) {
    struct Case {
        const char* name;
        Vec3 start, end;
        float power;
        int jumps;
    };
    const Case cases[] = {
        {"one hop", {0.3f, 1.f, -2.f}, {4.7f, 1.f, 3.1f}, 2.f, 1},
        {"two hops", {0, 0, 0}, {-3, 0, 8}, 1.5f, 2},
        {"three low hops", {1, 5, 1}, {2, 5, 2}, 0.25f, 3},
        {"hop up a step", {0, 0, 0}, {2, 2, 0}, 1.f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Linear and a quarter second per hop, so every peak falls on a frame.
        const float duration = 0.25f * static_cast<float>(c.jumps);
        TweenWorld w;
        Vec3 p = c.start;
        std::vector<Vec3> path;
        w.tweens.Jump([&] { return p; }, [&](Vec3 v) { p = v; }, c.end, c.power, c.jumps, duration)
            .SetEase(Ease::Linear)
            .OnUpdate([&] { path.push_back(p); });
        // Runs a quarter second past the end, so that an update after completion would make the
        // path too long.
        w.Run(duration + 0.25);
        ASSERT_EQ(path.size(), static_cast<std::size_t>(FramesFor(duration)));
        // Compared exactly: the last frame must write the end itself, not a sum that comes close
        // to it.
        EXPECT_EQ(p.x, c.end.x);
        EXPECT_EQ(p.y, c.end.y);
        EXPECT_EQ(p.z, c.end.z);
        const int framesPerHop = FramesFor(0.25);
        for (int hop = 0; hop < c.jumps; ++hop) {
            const float e = (static_cast<float>(hop) + 0.5f) / static_cast<float>(c.jumps);
            // path[0] is the state after the first frame, hence the -1. For the second of two hops
            // the index is 16 + 8 - 1 = 23, the frame ending at 0.375 s, which is e = 0.75 of the
            // way.
            const Vec3 peak = path[static_cast<std::size_t>(hop * framesPerHop + framesPerHop / 2 - 1)];
            // The point on the straight line below the peak. For the hop up a step it is at y = 1,
            // so the peak is at 2.
            const Vec3 base = c.start + (c.end - c.start) * e;
            EXPECT_NEAR(peak.y, base.y + c.power, 1e-5f) << "hop " << hop;
            EXPECT_NEAR(peak.x, base.x, 1e-5f);
            EXPECT_NEAR(peak.z, base.z, 1e-5f);
            if (hop > 0) {  // touches down between hops
                // The last frame of the hop before: index 15 ends at 0.25 s, just as the second
                // hop begins.
                const Vec3 land = path[static_cast<std::size_t>(hop * framesPerHop - 1)];
                EXPECT_NEAR(land.y, c.start.y + (c.end.y - c.start.y) * (static_cast<float>(hop) / c.jumps), 1e-5f);
            }
        }
        // Level jumps only. When the end is higher the path goes on rising past the middle of the
        // hop: the step up follows 2e + 4e(1 - e), which reaches 2.25 at e = 0.75 but 2 at the
        // middle.
        if (c.start.y == c.end.y) {
            float top = c.start.y;
            for (const Vec3& v : path) top = std::max(top, v.y);
            EXPECT_NEAR(top, c.start.y + c.power, 1e-5f);
        }
    }
}

TEST(JumpTest, DefaultEaseStillPeaksAtItsPower) {
    TweenWorld w;
    Transform& t = w.world.Create("sheep")->transform();
    t.SetPosition({1, 0.5f, 1});
    float top = -1.f;
    w.tweens.Jump(t, {6, 0.5f, -4}, 2.f, 1, 1.3f).OnUpdate([&] { top = std::max(top, t.position().y); });
    w.Run(2.0);
    // The start height of 0.5 plus the power of 2. The tolerance is wider here because the top
    // need not fall on a frame.
    EXPECT_NEAR(top, 2.5f, 2e-3f);
    EXPECT_EQ(t.position(), (Vec3{6, 0.5f, -4}));
}

TEST(JumpTest, PathOfPartsInOneSequence) {
    // Hop onto a machine while turning, slide to a point where something happens, slide on,
    // then hand over to a callback.
    TweenWorld w;
    Transform& t = w.world.Create("dummy")->transform();
    t.SetPosition({0, 0, 0});
    const Vec3 onto{2, 1, 0}, middle{4, 1, 0}, off{6, 1, 0};
    const Quat facing = Quat::Euler(0, 90, 0);
    Journal j;
    Vec3 atMiddle, atEnd;
    Quat turnedTo;
    float top = 0.f;
    Sequence seq = w.tweens.CreateSequence();
    seq.Append(w.tweens.Jump(t, onto, 2.f, 1, 1.3f).OnUpdate([&] { top = std::max(top, t.position().y); }))
        .Insert(0.f, w.tweens.Rotate(t, facing, 1.3f))
        .Append(w.tweens.Move(t, middle, 0.5f).SetEase(Ease::Linear).OnComplete([&] {
            atMiddle = t.position();
            j.lines.push_back("middle");
        }))
        .Append(w.tweens.Move(t, off, 0.4f).SetEase(Ease::Linear))
        .AppendCallback([&] {
            atEnd = t.position();
            turnedTo = t.rotation();
            j.lines.push_back("thrown");
        });
    // 1.3 + 0.5 + 0.4. The inserted turn runs beside the hop and adds no length.
    EXPECT_FLOAT_EQ(seq.duration(), 2.2f);
    w.Run(1.0);
    EXPECT_TRUE(j.lines.empty());
    w.Run(1.5);
    EXPECT_EQ(j.lines, (std::vector<std::string>{"middle", "thrown"}));
    // The slide ends at 1.8 s, between two frames, so that frame also plays the start of the next
    // slide. The exact match shows that OnComplete ran before the next part wrote its position.
    EXPECT_EQ(atMiddle, middle);
    EXPECT_EQ(atEnd, off);
    EXPECT_EQ(turnedTo, facing);
    // y = e + 8 e (1 - e) over the hop's progress e tops out at e = 9/16.
    EXPECT_NEAR(top, 2.53125f, 2e-3f);
}

// The offsets a shake produced, one per frame, relative to where it started.
std::vector<Vec3> ShakePath(std::uint64_t seed, Vec3 origin, float duration, Vec3 strength, float vibrato,
                            float randomness, bool fadeOut, Vec3* endedAt = nullptr) {
    // A new seeded world per call, so the shake's random numbers do not depend on earlier calls.
    test::TestWorld world(test::kFrame, seed);
    TweenManager& tm = world.scene().GetSystem<TweenManager>();
    Vec3 p = origin;
    std::vector<Vec3> path;
    tm.Shake([&] { return p; }, [&](Vec3 v) { p = v; }, duration, strength, vibrato, randomness, fadeOut)
        .OnUpdate([&] { path.push_back(p - origin); });
    // The 8 extra frames make endedAt the resting position and would expose updates after the end
    // as a longer path.
    world.Step(FramesFor(duration) + 8);
    if (endedAt) *endedAt = p;
    return path;
}

TEST(ShakeTest, EndsWhereItStartedAndStaysWithinItsStrength) {
    struct Case {
        const char* name;
        float duration;
        Vec3 strength;
        float vibrato;
        float randomness;
        bool fadeOut;
    };
    const Case cases[] = {
        {"camera shake", 0.5f, {3, 3, 3}, 10.f, 90.f, true},
        {"sideways only", 1.f, {1, 0, 0.5f}, 12.f, 180.f, true},
        {"steady", 1.f, {0.5f, 0.5f, 0.5f}, 6.f, 45.f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vec3 origin{10.5f, -3.25f, 7.f};
        Vec3 end;
        auto path = ShakePath(1234, origin, c.duration, c.strength, c.vibrato, c.randomness, c.fadeOut, &end);
        ASSERT_EQ(path.size(), static_cast<std::size_t>(FramesFor(c.duration)));
        EXPECT_EQ(end.x, origin.x);
        EXPECT_EQ(end.y, origin.y);
        EXPECT_EQ(end.z, origin.z);
        float reach = 0.f;
        for (const Vec3& o : path) {
            // The limit holds per axis, so an axis with zero strength must stay still to within
            // rounding.
            EXPECT_LE(std::fabs(o.x), c.strength.x + 1e-4f);
            EXPECT_LE(std::fabs(o.y), c.strength.y + 1e-4f);
            EXPECT_LE(std::fabs(o.z), c.strength.z + 1e-4f);
            reach = std::max(reach, o.magnitude());
        }
        // The limits above would also pass for a shake that does nothing. For strength (3, 3, 3)
        // the offset must get beyond about 1.56.
        EXPECT_GT(reach, 0.3f * c.strength.magnitude()) << "it did shake";

        const std::size_t third = path.size() / 3;
        float early = 0.f, late = 0.f;
        for (std::size_t i = 0; i < third; ++i) early = std::max(early, path[i].magnitude());
        // Leaves out the last frame, which is back at the origin. With 32 frames a third is 10, so
        // this reads indexes 22 to 30 against 0 to 9 for early.
        for (std::size_t i = path.size() - third; i + 1 < path.size(); ++i) late = std::max(late, path[i].magnitude());
        if (c.fadeOut)
            EXPECT_LT(late, 0.6f * early);
        else
            EXPECT_GT(late, 0.6f * early);
    }
}

TEST(ShakeTest, NoRandomnessShakesBackAndForthVibratoTimesASecond) {
    auto path = ShakePath(7, {}, 1.f, {1, 1, 1}, 10.f, 0.f, false);
    // Without randomness the offsets share one line, so an early one gives its direction.
    Vec3 axis = path[2].normalized();
    int turns = 0;
    float prev = 0.f, prevDelta = 0.f;
    for (const Vec3& o : path) {
        // The axis has length 1, so the cross product's length is the distance from the line.
        EXPECT_LT(Vec3::Cross(o, axis).magnitude(), 1e-4f) << "off the line";
        float along = Vec3::Dot(o, axis);
        float delta = along - prev;
        // Counts reversals: positions 0.2, 0.5, 0.3 give steps 0.2, 0.3, -0.2 and one turn. The
        // first step meets a prevDelta of 0 and counts none.
        if (delta * prevDelta < 0.f) ++turns;
        // A frame without movement keeps the last direction, so a reversal after a pause is still
        // noticed.
        if (delta != 0.f) prevDelta = delta;
        prev = along;
    }
    EXPECT_EQ(turns, 10);
}

TEST(ShakeTest, SameSeedSamePath) {
    auto a = ShakePath(42, {}, 0.5f, {3, 3, 3}, 10.f, 90.f, true);
    auto b = ShakePath(42, {}, 0.5f, {3, 3, 3}, 10.f, 90.f, true);
    auto c = ShakePath(43, {}, 0.5f, {3, 3, 3}, 10.f, 90.f, true);
    // Both sizes must match before the loop indexes all three paths together.
    ASSERT_EQ(a.size(), b.size());
    ASSERT_EQ(a.size(), c.size());
    bool differs = false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].x, b[i].x);
        EXPECT_EQ(a[i].y, b[i].y);
        EXPECT_EQ(a[i].z, b[i].z);
        differs = differs || a[i] != c[i];
    }
    EXPECT_TRUE(differs);
}

TEST(ShakeTest, TransformShakeMovesTheLocalPositionAndComesBack) {
    TweenWorld w;
    GameObject* rig = w.world.Create("rig");
    GameObject* cam = w.world.Create("camera", &rig->transform());
    rig->transform().SetPosition({0, 10, 0});
    cam->transform().SetLocalPosition({0, 0, -5});
    float reach = 0.f;
    w.tweens.ShakePosition(cam->transform(), 0.5f, 3.f).OnUpdate([&] {
        reach = std::max(reach, (cam->transform().localPosition() - Vec3{0, 0, -5}).magnitude());
    });
    // The parent moves during the shake. The camera can only end at the right world position if
    // the shake works on its local position.
    w.tweens.Move(rig->transform(), {4, 10, 0}, 0.5f);
    w.Run(1.0);
    EXPECT_GT(reach, 1.f);
    EXPECT_EQ(cam->transform().localPosition(), (Vec3{0, 0, -5}));
    // The rig's end (4, 10, 0) plus the camera's local offset (0, 0, -5).
    EXPECT_EQ(cam->transform().position(), (Vec3{4, 10, -5}));
}

} // namespace
} // namespace meadow
