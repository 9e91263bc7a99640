// Steps that make new contacts allocate nothing once warm. The physics test program's
// allocations are counted on the calling thread (tests/support/CountedMalloc.h).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/physics/PhysicsWorld.h"
#include "tests/support/PhysicsTestKit.h"
#include "tests/support/TestWorld.h"
#include "tests/support/CountedMalloc.h"


namespace meadow::test {
namespace {

class ContactCount : public Component {
public:
    int contacts = 0;
    void OnCollisionEnter(const Collision&) override { ++contacts; }
};

// Thirty crates thrown onto a small pile over and over, one a step: each lands about 13
// steps after its throw, so every step brings new pairs, new manifolds and contact hooks on
// both sides.
struct Pile {
    TestWorld w{0.02f};
    PhysicsWorld* world = nullptr;
    std::vector<Rigidbody*> crates;
    ContactCount* groundCount = nullptr;
    std::size_t next = 0;
    std::uint32_t seed = 7;

    Pile() {
        GameObject* ground = AddBox(w.scene(), "ground", Vec3(0.f, -0.5f, 0.f), Vec3(30.f, 1.f, 30.f));
        groundCount = ground->AddComponent<ContactCount>();
        for (int i = 0; i < 30; ++i) {
            GameObject* crate =
                AddBox(w.scene(), "crate", Vec3(static_cast<float>(i) - 10.f, 0.4f, 8.f), Vec3(0.8f, 0.8f, 0.8f));
            crate->AddComponent<ContactCount>();
            crates.push_back(AddBody(crate));
        }
        world = &w.scene().GetSystem<PhysicsWorld>();
    }
    float Random(float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    }
    void Step() {
        Rigidbody* rb = crates[next];
        next = (next + 1) % crates.size();
        rb->transform().SetPositionAndRotation(Vec3(Random(-1.5f, 1.5f), 1.2f, Random(-1.5f, 1.5f)),
                                               Quat::Euler(Random(0.f, 90.f), Random(0.f, 90.f), 0.f));
        rb->SetVelocity(Vec3(0.f, -3.f, 0.f));
        rb->SetAngularVelocity(Vec3(Random(-2.f, 2.f), 0.f, Random(-2.f, 2.f)));
        world->FixedStep(0.02f);
    }
};

TEST(ContactAllocation, NewContactsEveryStepAllocateNothingOnceWarm) {
    if (!test::kCountsMalloc) GTEST_SKIP() << "a sanitizer's allocator replaces the counting one";
    Pile pile;
    // The solver's arrays grow to the most contacts one step has met; a thousand steps meet
    // the pile's busiest.
    for (int i = 0; i < 1000; ++i) pile.Step();

    // The counter sees what a shared library allocates (as Bullet's allocations are) and
    // what operator new does, so the zero below means something.
    ASSERT_TRUE(test::CountsLibcAndNew());

    const int contactsBefore = pile.groundCount->contacts;
    const std::uint64_t before = test::ThreadAllocations();
    for (int i = 0; i < 100; ++i) pile.Step();
    const std::uint64_t allocations = test::ThreadAllocations() - before;

    // A crate lands in nearly every step, on the ground or on the others.
    EXPECT_GT(pile.groundCount->contacts - contactsBefore, 50);
    EXPECT_EQ(allocations, 0u);
}

// A herd of trigger spheres that graze: each stands still for a few steps, long enough for
// the broadphase to file it with the fixed colliders, then walks on, which files it back with
// the moving ones. A sphere query into a kept list every step, as the shearing machines make.
TEST(ContactAllocation, TriggersThatStopAndMoveAgainAllocateNothingOnceWarm) {
    if (!test::kCountsMalloc) GTEST_SKIP() << "a sanitizer's allocator replaces the counting one";
    TestWorld w{0.02f};
    AddBox(w.scene(), "ground", Vec3(0.f, -0.5f, 0.f), Vec3(60.f, 1.f, 60.f));
    std::vector<GameObject*> herd;
    for (int i = 0; i < 300; ++i)
        herd.push_back(AddSphere(w.scene(), "sheep", Vec3(static_cast<float>(i % 20) * 1.5f - 15.f, 0.6f,
                                                         static_cast<float>(i / 20) * 1.5f - 15.f),
                                 0.5f, 0, true));
    PhysicsWorld& world = w.scene().GetSystem<PhysicsWorld>();
    std::vector<Collider*> found;
    std::size_t seen = 0;
    int step = 0;
    auto Step = [&] {
        for (std::size_t i = 0; i < herd.size(); ++i) {
            // Walks two steps in seven, at a phase of its own.
            if ((static_cast<int>(i) + step) % 7 >= 2) continue;
            Transform& t = herd[i]->transform();
            const float dir = (step / 70) % 2 == 0 ? 1.f : -1.f;
            t.SetPosition(t.position() + Vec3(0.05f * dir, 0.f, 0.03f * dir));
        }
        world.FixedStep(0.02f);
        world.OverlapSphere(Vec3(0.f, 0.6f, 0.f), 9.f, LayerSet::All(), QueryTriggers::Collide, found);
        seen += found.size();
        ++step;
    };
    for (int i = 0; i < 300; ++i) Step();

    const std::uint64_t before = test::ThreadAllocations();
    seen = 0;
    for (int i = 0; i < 140; ++i) Step();
    const std::uint64_t allocations = test::ThreadAllocations() - before;

    EXPECT_GT(seen, 140u * 50u);  // the query finds a crowd
    EXPECT_EQ(allocations, 0u);
}

} // namespace
} // namespace meadow::test
