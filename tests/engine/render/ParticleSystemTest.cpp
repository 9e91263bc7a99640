/*
 * Checks how many particles an emitter keeps alive over time, how they move and fade, and what
 * emitting does to the shared random sequence. Each test gets its emitter from one helper, starts
 * it with Play or fills it directly with Emit, moves the world's clock forward and then compares
 * counts or particle state. Expected counts follow from rate, burst times and lifetime.
 */
#include <gtest/gtest.h>

#include "engine/core/Random.h"
#include "engine/render/ParticleSystem.h"
#include "tests/support/TestWorld.h"

namespace meadow {
namespace {

// The setup runs inside AddComponent's initializer, after playOnAwake is turned off, so tests
// decide when emission starts. As a plain function pointer it cannot capture, so values that vary
// per case are set on the returned emitter.
ParticleSystem* Emitter(test::TestWorld& w, void (*setup)(ParticleSystem&)) {
    GameObject* go = w.Create("Emitter");
    return go->AddComponent<ParticleSystem>([setup](ParticleSystem& p) {
        p.playOnAwake = false;
        setup(p);
    });
}

TEST(ParticleSystem, PlayEmitsAtItsRateAndStopEndsEmissionWhileLiveParticlesFinish) {
    test::TestWorld world;
    ParticleSystem* p = Emitter(world, [](ParticleSystem& e) {
        e.rateOverTime = 12.f;
        e.startLifetime = 0.5f;
    });
    world.Step(10);
    EXPECT_FALSE(p->isPlaying());
    EXPECT_EQ(p->particleCount(), 0);

    p->Play();
    EXPECT_TRUE(p->isPlaying());
    world.Advance(0.25);
    // 12 per second for 0.25 s gives 3. The margin of 1 allows for where a step falls relative to
    // an emission.
    EXPECT_NEAR(p->particleCount(), 12 * 0.25, 1.0);
    world.Advance(1.0);
    // Steady state: rate × lifetime alive at once.
    EXPECT_NEAR(p->particleCount(), 12 * 0.5, 1.0);

    p->Stop();
    EXPECT_FALSE(p->isPlaying());
    const int alive = p->particleCount();
    EXPECT_GT(alive, 0);
    // With a lifetime of 0.5 s, part of the particles die within 0.25 s. After another 0.3 s even
    // the youngest at the time of Stop is gone.
    world.Advance(0.25);
    EXPECT_LT(p->particleCount(), alive);
    world.Advance(0.3);
    EXPECT_EQ(p->particleCount(), 0);

    // Playing again starts a new cycle; a second Play while playing changes nothing.
    p->Play();
    world.Step(1);
    const float t = p->time();
    p->Play();
    // A second Play that restarted the cycle would have set the time back.
    EXPECT_FLOAT_EQ(p->time(), t);
    // With true the live particles are removed at once instead of finishing their lives.
    p->Stop(true);
    EXPECT_EQ(p->particleCount(), 0);
}

TEST(ParticleSystem, BurstsFireOncePerCycleAndANonLoopingEmitterStopsAfterItsLastParticle) {
    struct Case {
        bool looping;
        // Looping gives 15 + 5 + 15 = 35, since the lifetime of 1.5 s keeps the first cycle's
        // particles alive past its end at 1 s.
        int afterOneCycle;  // alive just after the first cycle: the next cycle's first burst, or nothing more
    };
    for (Case c : {Case{true, 35}, Case{false, 20}}) {
        SCOPED_TRACE(c.looping ? "looping" : "once");
        test::TestWorld world;
        ParticleSystem* p = Emitter(world, [](ParticleSystem& e) {
            e.rateOverTime = 0.f;
            e.duration = 1.f;
            e.startLifetime = 1.5f;
            e.bursts = {{0.f, 15}, {0.5f, 5}};
        });
        p->looping = c.looping;
        p->Play();
        world.Step(1);
        EXPECT_EQ(p->particleCount(), 15);
        world.Advance(0.5);
        EXPECT_EQ(p->particleCount(), 20);
        world.Advance(0.55);
        EXPECT_EQ(p->particleCount(), c.afterOneCycle);
        // Now about 2.55 s in. The last burst, at 0.5 s, died at about 2 s, so the emitter that
        // does not loop has nothing left.
        world.Advance(1.5);
        if (c.looping) {
            EXPECT_TRUE(p->isPlaying());
        } else {
            EXPECT_EQ(p->particleCount(), 0);
            EXPECT_FALSE(p->isPlaying());
        }
    }
}

TEST(ParticleSystem, ParticlesFlyAlongTheEmittersForwardFallAndFadeOverTheirLife) {
    test::TestWorld world;
    ParticleSystem* p = Emitter(world, [](ParticleSystem& e) {
        e.rateOverTime = 0.f;
        e.shape = ParticleSystem::Shape::Cone;
        // With no angle and no radius, each particle leaves the same point straight along forward,
        // which makes its position predictable.
        e.shapeAngle = 0.f;
        e.shapeRadius = 0.f;
        e.startSpeed = 2.f;
        e.startLifetime = 2.f;
        e.gravityModifier = 1.f;
        e.startColor = Rgba(1.f, 1.f, 1.f, 1.f);
        e.endColor = Rgba(1.f, 1.f, 1.f, 0.f);
        e.maxParticles = 3;
    });
    p->transform().SetPosition({1.f, 5.f, 0.f});
    p->transform().SetEulerAngles({0.f, 90.f, 0.f});  // forward is world +x
    p->Emit(10);
    // Ten were asked for, but maxParticles caps the number alive at 3.
    EXPECT_EQ(p->particleCount(), 3);
    world.Advance(1.0);
    for (const auto& q : p->particles()) {
        EXPECT_NEAR(q.position.x, 1.f + 2.f, 1e-3f);
        EXPECT_NEAR(q.position.z, 0.f, 1e-3f);
        EXPECT_NEAR(q.position.y, 5.f - 0.5f * 9.81f, 0.1f);  // stepwise integration of the fall
        // One second is half of the 2 s life, so alpha is halfway from 1 to 0.
        EXPECT_NEAR(q.color.a, 0.5f, 0.01f);
    }
}

// A decorative emitter's bursts leave the game's random sequence as it was; a plain one
// draws from it. Reserved, neither allocates when it bursts.
TEST(ParticleSystem, ADecorativeEmitterLeavesThePlaysRandomSequenceAlone) {
    for (bool decorative : {false, true}) {
        SCOPED_TRACE(decorative ? "decorative" : "plain");
        test::TestWorld world;
        ParticleSystem* p = Emitter(world, [](ParticleSystem& e) {
            e.shape = ParticleSystem::Shape::Sphere;
            // A range, so each particle needs a random speed as well as a random direction.
            e.startSpeed = {1.f, 3.f};
            e.maxParticles = 40;
        });
        p->decorative = decorative;
        p->Reserve();
        // Taken after Reserve: if the list had to grow during Emit, its data would move to another
        // address.
        const auto* storage = p->particles().data();
        Random::Seed(5);
        const float expected = Random::value();
        // Seeding again replays the sequence. The next value after Emit equals expected only if
        // emitting drew nothing from it.
        Random::Seed(5);
        p->Emit(40);
        EXPECT_EQ(p->particleCount(), 40);
        EXPECT_EQ(p->particles().data(), storage) << "room was made beforehand";
        EXPECT_EQ(Random::value() == expected, decorative);
    }
}

} // namespace
} // namespace meadow
