/*
 * Plays the same crowded little world twice from one seed and once from another, then compares
 * hashes of where everything ended up. RunOnce hands the seed to a new TestWorld, fills the world
 * using random draws, steps it a fixed number of frames and passes the scene to HashWorld. Setup
 * and the Chaos routine both draw from Random, so adding or moving a draw changes all that
 * follows.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "engine/core/Random.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/tween/TweenManager.h"
#include "tests/support/NavTestKit.h"

namespace meadow {
namespace {

// Boxes thrown with random kicks, agents sent to random places, shaking markers: every
// random draw and every library in one run.
struct Chaos : Component {
    // Each object found takes the next draws, so the order in which the scene lists them is part
    // of what must repeat.
    Routine Run() {
        for (;;) {
            for (auto* rb : scene().FindObjectsOfType<Rigidbody>())
                rb->AddForce(Random::insideUnitSphere() * Random::Range(1.f, 3.f), ForceMode::VelocityChange);
            for (auto* agent : scene().FindObjectsOfType<NavMeshAgent>())
                agent->SetDestination({Random::Range(-8.f, 8.f), 0.f, Random::Range(-8.f, 8.f)});
            co_await Wait(Random::Range(0.2f, 0.6f));
        }
    }
    void Start() override { StartRoutine(Run()); }
};

// Hashes the exact bits of each root's position and rotation, so the smallest rounding difference
// shows. Every step depends on the one before, so the order of the roots counts too. Children are
// not visited.
std::uint64_t HashWorld(Scene& scene) {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](float f) {
        std::uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        h = (h ^ bits) * 1099511628211ull;
    };
    for (GameObject* root : scene.roots()) {
        Vec3 p = root->transform().position();
        Quat q = root->transform().rotation();
        for (float f : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) mix(f);
    }
    return h;
}

std::uint64_t RunOnce(std::uint64_t seed) {
    test::TestWorld w(1.f / 60.f, seed);
    test::AddGround(w, {0, 0, 0}, {20, 1, 20})->BuildNavMesh();
    GameObject* floor = w.Create("floor");
    floor->AddComponent<BoxCollider>()->SetSize({40, 1, 40});
    floor->transform().SetPosition({0, -0.5f, 0});
    for (int i = 0; i < 12; ++i) {
        GameObject* box = w.Create("box");
        // Starting heights climb from 1 to 7.6 in steps of 0.6, and the braces fix the order of
        // the draws: x before z.
        box->transform().SetPosition({Random::Range(-5.f, 5.f), 1.f + i * 0.6f, Random::Range(-5.f, 5.f)});
        box->AddComponent<BoxCollider>();
        box->AddComponent<Rigidbody>();
    }
    for (int i = 0; i < 6; ++i) test::AddAgent(w, {Random::Range(-6.f, 6.f), 0.f, Random::Range(-6.f, 6.f)});
    for (int i = 0; i < 4; ++i) {
        GameObject* marker = w.Create("marker");
        w.scene().GetSystem<TweenManager>().ShakePosition(marker->transform(), 3.f, 0.5f).SetLoops(-1);
    }
    w.Create("chaos")->AddComponent<Chaos>();
    // 240 steps of 1/60 s are 4 seconds, time for at least six rounds of kicks.
    w.Step(240);
    return HashWorld(w.scene());
}

TEST(DeterminismTest, TheSameSeedGivesTheSameWorldAfterAFixedRun) {
    std::uint64_t a = RunOnce(77);
    // The second run shares the process with the first, so state left over from that one would
    // show up as a difference.
    std::uint64_t b = RunOnce(77);
    std::uint64_t c = RunOnce(78);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c) << "the seed should matter";
}

} // namespace
} // namespace meadow
