/*
 * Drives the camera helper through a small scene in fixed steps and checks where its fades, moves,
 * turns and shakes stand at chosen moments. A fresh `Rig` holds the world, a parent object, the
 * camera and the fade image. A test starts one effect, lets frames pass with `Run` or `Step`, and
 * reads the image, the transform or the camera back. Times are picked so that one look falls
 * inside the tween and the next after its end. The background colour test also needs a GL context,
 * because it reads a drawn pixel.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "engine/ui/Image.h"
#include "src/camera/CameraTools.h"
#include "tests/support/GlTestContext.h"
#include "tests/support/PathTurns.h"
#include "tests/support/TestWorld.h"

namespace meadow {
namespace {

// Frames of 1/64 s sum exactly, so tween ends land on frame boundaries.
constexpr float kFrame = 1.f / 64.f;

struct Rig {
    // Members are initialised in declaration order, so the world has to stand first: the two
    // objects below are created from it.
    test::TestWorld w{kFrame};
    GameObject* holder = w.Create("rig");
    GameObject* cameraObject = w.Create("camera", &holder->transform());
    Image* fade = nullptr;
    CameraTools* tools = nullptr;

    // The image starts on an inactive object, so a test can tell that creating `CameraTools`
    // switched it on. It is built before the tools because the setup lambda hands over `fade`, and
    // the `Camera` is added first so that it is there to be found.
    explicit Rig(float startAlpha = 0.f) {
        GameObject* image = w.Create("fade");
        image->SetActive(false);
        fade = image->AddComponent<Image>([&](Image& i) {
            i.color = Rgba{0.f, 0.f, 0.f, startAlpha};
            i.raycastTarget = false;
        });
        cameraObject->AddComponent<Camera>();
        tools = cameraObject->AddComponent<CameraTools>([&](CameraTools& t) { t.fadeImage = fade; });
    }
    // Whole frames covering at least `seconds`.
    void Run(double seconds) { w.Advance(seconds); }
    // The camera's own transform, a child of `holder`; local and world positions differ as soon as
    // a test moves the holder.
    Transform& cam() { return cameraObject->transform(); }
};

// The start alpha of 0.25 is neither of the two ends a fade normally reaches, so a reset to clear
// or to black would show up here.
TEST(CameraToolsTest, CreationFindsTheCameraAndShowsTheFadeImage) {
    Rig r(0.25f);
    EXPECT_EQ(r.tools->camera(), r.cameraObject->GetComponent<Camera>());
    EXPECT_TRUE(r.fade->gameObject().activeSelf());
    EXPECT_EQ(r.fade->alpha(), 0.25f) << "the image keeps the alpha the scene gave it";
    EXPECT_EQ(CameraTools::instance(), r.tools);
}

// Runs both fade directions through the same timeline. `_fadeStrength` sets where `Sleep` ends, so
// 0.5 stops at half, while `WakeUp` goes to 0 from whatever alpha the image has.
TEST(CameraToolsTest, FadesCatchTouchesUntilTheyEnd) {
    struct Case {
        const char* name;
        bool sleep;
        float startAlpha, strength, delay;
        bool withCallback;
        float endAlpha;
    } cases[] = {
        {"sleep", true, 0.f, 1.f, 0.f, true, 1.f},
        {"sleep without callback", true, 0.f, 1.f, 0.f, false, 1.f},
        {"sleep to half", true, 0.f, 0.5f, 0.f, true, 0.5f},
        {"sleep after a delay", true, 0.f, 1.f, 0.25f, true, 1.f},
        {"wake up", false, 1.f, 1.f, 0.f, true, 0.f},
        {"wake up from half", false, 0.5f, 1.f, 0.f, false, 0.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r(c.startAlpha);
        r.tools->_fadeStrength = c.strength;
        int calls = 0;
        // Records the flag as seen from inside the callback. Reading it afterwards could not show
        // the order, since it is already off by then.
        bool catchingDuringCallback = false;
        CameraTools::Callback cb;
        if (c.withCallback)
            cb = [&] {
                ++calls;
                catchingDuringCallback = r.fade->raycastTarget;
            };
        if (c.sleep)
            r.tools->Sleep(0.2f, c.delay, cb);
        else
            r.tools->WakeUp(0.2f, c.delay, cb);
        EXPECT_TRUE(r.fade->raycastTarget) << "touches are caught from the call on";
        if (c.delay > 0.f) {
            // A delay of 0.25 s is exactly 16 frames, so the fade is due to start but has not
            // moved yet, and the alpha can be compared exactly.
            r.Run(c.delay);
            EXPECT_EQ(r.fade->alpha(), c.startAlpha) << "nothing moves during the delay";
        }
        // Rounded up to whole frames, 0.1 s is 7 frames or 0.109 s, which is inside the 0.2 s
        // fade. The second run brings it to 14 frames or 0.219 s, just past the end.
        r.Run(0.1);
        EXPECT_TRUE(r.fade->raycastTarget);
        EXPECT_EQ(calls, 0);
        r.Run(0.1);
        EXPECT_EQ(r.fade->alpha(), c.endAlpha);
        EXPECT_FALSE(r.fade->raycastTarget);
        EXPECT_EQ(calls, c.withCallback ? 1 : 0);
        if (c.withCallback) {
            EXPECT_TRUE(catchingDuringCallback) << "the callback runs before touches pass";
        }
        // Running on well past the end catches a callback that repeats or an alpha that drifts
        // after the tween is over.
        r.Run(0.5);
        EXPECT_EQ(calls, c.withCallback ? 1 : 0);
        EXPECT_EQ(r.fade->alpha(), c.endAlpha);
    }
}

// The thresholds tell the curves from a straight line. Out-expo at a quarter is about 1 - 2^-2.5 =
// 0.82, where linear gives 0.25. In-expo at half is about 2^-5 = 0.03, so the alpha is still near
// 0.97 rather than 0.5.
TEST(CameraToolsTest, EasesShapeTheFades) {
    Rig r;
    r.tools->Sleep(0.5f, 0.f, nullptr);
    r.Run(0.125);
    EXPECT_GT(r.fade->alpha(), 0.8f) << "out-expo is nearly there after a quarter";
    r.Run(0.5);
    r.tools->WakeUp(0.5f, 0.f, nullptr);
    r.Run(0.25);
    EXPECT_GT(r.fade->alpha(), 0.9f) << "in-expo has hardly started at half way";
}

TEST(CameraToolsTest, MoveToReachesThePoseAndCallsBackAfterDelayAndDuration) {
    Rig r;
    // With the parent 100 units away, world and local coordinates cannot be confused: reaching
    // `target` in world space means a local x of -99.
    r.holder->transform().SetPosition({100.f, 0.f, 0.f});
    r.cameraObject->GetComponent<Camera>()->fieldOfView = 40.f;
    const Vec3 target{1.f, 12.f, -8.f};
    const Quat turn = Quat::Euler(30.f, 45.f, 0.f);
    std::vector<double> doneAt;
    r.tools->MoveTo(target, turn, 75.f, 1.f, 0.5f, [&] { doneAt.push_back(Time::timeAsDouble()); });
    r.Run(0.5);
    EXPECT_EQ(r.cam().localPosition(), Vec3::zero()) << "still waiting out the delay";
    // This brings the clock to 1.25 s, short of the 0.5 s delay plus 1 s duration. The next run
    // ends at 1.75 s, and the stored time shows that the callback came at 1.5 s and not merely
    // somewhere in between.
    r.Run(0.75);
    EXPECT_TRUE(doneAt.empty());
    r.Run(0.5);
    ASSERT_EQ(doneAt.size(), 1u);
    EXPECT_DOUBLE_EQ(doneAt[0], 1.5);
    EXPECT_LT((r.cam().position() - target).magnitude(), 1e-4f);
    // A quaternion and its negative describe the same rotation, so the sign of the dot product is
    // dropped before comparing.
    EXPECT_GT(std::fabs(Quat::Dot(r.cam().rotation(), turn)), 0.99999f);
    EXPECT_FLOAT_EQ(r.tools->camera()->fieldOfView, 75.f);
}

// The parent is both shifted and turned by 90 degrees, so a pose applied in world space would miss
// the local checks. The starting fields of view lie below, at and above 60; the middle one shows
// that a move with no change in view still finishes and calls back once.
TEST(CameraToolsTest, MoveToLocalFollowsTheParentAndEndsAtSixtyDegrees) {
    for (float startFov : {35.f, 60.f, 90.f}) {
        SCOPED_TRACE(startFov);
        Rig r;
        r.holder->transform().SetPosition({0.f, 5.f, 0.f});
        r.holder->transform().SetRotation(Quat::Euler(0.f, 90.f, 0.f));
        r.tools->camera()->fieldOfView = startFov;
        const Vec3 local{0.f, 2.f, -6.f};
        const Quat localTurn = Quat::Euler(20.f, 0.f, 0.f);
        int done = 0;
        r.tools->MoveToLocal(local, localTurn, 0.5f, 0.f, [&] { ++done; });
        r.Run(0.6);
        EXPECT_EQ(done, 1);
        EXPECT_LT((r.cam().localPosition() - local).magnitude(), 1e-4f);
        EXPECT_GT(std::fabs(Quat::Dot(r.cam().localRotation(), localTurn)), 0.99999f);
        EXPECT_FLOAT_EQ(r.tools->camera()->fieldOfView, 60.f);
    }
}

// The centre is the mean of the points, not the middle of their bounding box. The three-point case
// separates the two: z averages to (0 + 0 + 9) / 3 = 3, while the box would give 4.5.
TEST(CameraToolsTest, FocusLooksAtTheCentreOfTheGroup) {
    struct Case {
        const char* name;
        std::vector<Vec3> group;
        Vec3 centre;
    } cases[] = {
        {"one point", {{10.f, 0.f, 10.f}}, {10.f, 0.f, 10.f}},
        {"two points", {{10.f, 0.f, 0.f}, {0.f, 0.f, 10.f}}, {5.f, 0.f, 5.f}},
        {"three points", {{3.f, 3.f, 0.f}, {-3.f, 0.f, 0.f}, {0.f, -3.f, 9.f}}, {0.f, 0.f, 3.f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        r.cam().SetPosition({0.f, 10.f, -10.f});
        r.tools->Focus(c.group);
        // 13 frames, or 0.203 s, must leave the turn unfinished; the 16 frames that follow bring
        // it to 0.453 s, by when it must be done.
        r.Run(0.2);
        const Vec3 wanted = (c.centre - r.cam().position()).normalized();
        EXPECT_LT(Vec3::Dot(r.cam().forward(), wanted), 0.9999f) << "it turns over time";
        r.Run(0.25);
        EXPECT_GT(Vec3::Dot(r.cam().forward(), wanted), 0.99999f);
    }
}

// An average over no points would divide by zero, so an empty group has to be turned away before
// any rotation is worked out from it.
TEST(CameraToolsTest, AnEmptyFocusGroupLeavesTheCameraAlone) {
    Rig r;
    const Quat before = Quat::Euler(10.f, 20.f, 0.f);
    r.cam().SetRotation(before);
    r.tools->Focus({});
    r.Run(0.5);
    EXPECT_GT(std::fabs(Quat::Dot(r.cam().rotation(), before)), 0.99999f);
}

// With no randomness the shake runs back and forth along one line, so its turns can be counted.
int ShakeTurns(float duration, int vibrato) {
    Rig r;
    r.cam().SetLocalPosition({1.f, 2.f, 3.f});
    r.tools->_shakeDuration = duration;
    r.tools->_shakeVibrato = vibrato;
    r.tools->_shakeRandomness = 0.f;
    r.tools->Shake();
    std::vector<Vec3> path;
    // Adds about 0.1 s after the shake so that its end is part of the path: for 0.5 s this makes
    // 38 frames, 32 of them shaking.
    const int frames = static_cast<int>(std::lround((duration + 0.1) / kFrame));
    float reach = 0.f;
    for (int i = 0; i < frames; ++i) {
        r.w.Step(1);
        // Offsets are taken from the resting place, one per frame; sampling more coarsely could
        // skip a turn of a fast shake.
        path.push_back(r.cam().localPosition() - Vec3{1.f, 2.f, 3.f});
        reach = std::max(reach, path.back().magnitude());
    }
    EXPECT_EQ(r.cam().localPosition(), (Vec3{1.f, 2.f, 3.f})) << "the shake ends where it began";
    // Strength bounds each axis by itself, so the longest possible offset is the diagonal, sqrt(3)
    // times as long. The lower bound after it keeps a shake that hardly moves from passing.
    EXPECT_LE(reach, std::sqrt(3.f) * r.tools->_shakeStrength + 1e-3f);
    EXPECT_GT(reach, 1.f);
    return test::TurnsAlongFirstStep(path);
}

// Vibrato is a total, not a rate. Ten over 0.5 s and ten over 2 s must both give ten turns, where
// a rate of ten per second would give 5 and 20.
TEST(CameraToolsTest, ShakeMakesItsVibratoCountOfOscillationsWhateverItsLength) {
    struct Case {
        float duration;
        int vibrato;
    } cases[] = {{0.5f, 10}, {2.f, 10}, {1.f, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.vibrato) + " over " + std::to_string(c.duration));
        EXPECT_EQ(ShakeTurns(c.duration, c.vibrato), c.vibrato);
    }
}

// The very next frame drawn clears to the new colour, not to a blend on its way there.
TEST(CameraToolsTest, ChangeColorSetsTheBackgroundAtOnce) {
    // Declared before the rig, so the context exists before the world is built and is still there
    // while the world is torn down.
    test::GlTestContext gl;
    ASSERT_TRUE(gl.ok()) << gl.why();
    Rig r;
    r.tools->camera()->backgroundColor = Rgba{0.9f, 0.8f, 0.1f, 1.f};
    r.w.Step(1);
    const int x = gl.width() / 2, y = gl.height() / 2;
    // Proves that the old colour really reached the screen, so the later check sees a change.
    // Channels are scaled by 255: 0.9 gives 229.5, compared as 230.
    ASSERT_TRUE(gl.At(x, y).Near(230, 204, 26)) << "the old background is drawn first";
    r.tools->ChangeColor(Rgba{0.1f, 0.2f, 0.3f, 1.f});
    r.w.Step(1);
    const auto p = gl.At(x, y);
    EXPECT_TRUE(p.Near(26, 51, 77)) << int(p.r) << " " << int(p.g) << " " << int(p.b);
}

} // namespace
} // namespace meadow
