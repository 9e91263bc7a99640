/*
 * Plays position shakes in a fresh tween world for each table row, samples the target on every
 * update, and compares the turns counted along that path with the expected number.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/scene/GameObject.h"
#include "tests/engine/tween/TweenTestKit.h"
#include "tests/support/PathTurns.h"

namespace meadow {
namespace {

// Turns of a straight-line shake (no randomness, no fade) seen frame by frame.
int TurnsOfShake(bool perSecond, float duration, float vibrato) {
    test::TweenWorld w;
    GameObject* cam = w.world.Create("camera");
    std::vector<Vec3> path;
    Tween t = perSecond ? w.tweens.ShakePosition(cam->transform(), duration, Vec3::one(), vibrato, 0.f, false)
                        : w.tweens.ShakePositionTimes(cam->transform(), duration, Vec3::one(),
                                                      static_cast<int>(vibrato), 0.f, false);
    t.OnUpdate([&] { path.push_back(cam->transform().localPosition()); });
    // The extra quarter second carries the run past the shake's end, which the rest position check
    // below needs.
    w.Run(duration + 0.25);
    EXPECT_EQ(cam->transform().localPosition(), Vec3::zero()) << "a shake ends where it started";
    // No row expects -1, so a shake with fewer than three samples fails the comparison.
    if (path.size() < 3) return -1;
    return test::TurnsAlongFirstStep(path);
}

TEST(ShakeCountTest, ACountIsSpreadOverTheWholeShakeWhileARateScalesWithItsLength) {
    struct Case {
        bool perSecond;
        float duration;
        float vibrato;
        // With perSecond this is vibrato times duration, 10 * 2 = 20 or 8 * 0.5 = 4; otherwise
        // vibrato itself, except that 0 still expects one turn.
        int turns;
    } cases[] = {
        {false, 1.f, 10.f, 10}, {false, 2.f, 10.f, 10}, {false, 0.5f, 4.f, 4}, {false, 1.f, 0.f, 1},
        {true, 1.f, 10.f, 10},  {true, 2.f, 10.f, 20},  {true, 0.5f, 8.f, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.perSecond ? "per second " : "in all ") + std::to_string(c.vibrato) + " over " +
                     std::to_string(c.duration));
        EXPECT_EQ(TurnsOfShake(c.perSecond, c.duration, c.vibrato), c.turns);
    }
}

} // namespace
} // namespace meadow
