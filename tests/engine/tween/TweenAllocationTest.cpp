// A sequence made for every shearing, played to its end again and again, allocates nothing
// once one like it has ended. The tween test program's allocations are counted on the calling
// thread (tests/support/CountedMalloc.h).
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/scene/GameObject.h"
#include "engine/tween/Sequence.h"
#include "tests/engine/tween/TweenTestKit.h"
#include "tests/support/CountedMalloc.h"

namespace meadow {
namespace {

TEST(TweenAllocationTest, ASequenceMadeForEveryTripAllocatesNothingOnceWarm) {
    if (!test::kCountsMalloc) GTEST_SKIP() << "a sanitizer's allocator replaces the counting one";
    test::TweenWorld w;
    Transform& t = w.world.Create("Dummy")->transform();
    int landed = 0, thrown = 0;
    // A jump in with a turn, a slide, a slide out and a last call, as the washer's trip.
    auto trip = [&] {
        t.SetPosition({0.f, 0.f, 0.f});
        Sequence path = w.tweens.CreateSequence();
        path.SetTarget(&t.gameObject());
        path.Append(w.tweens.Jump(t, {1.f, 0.f, 0.f}, 1.f, 1, 0.25f));
        path.Insert(0.f, w.tweens.Rotate(t, Quat::Euler(0.f, 90.f, 0.f), 0.25f));
        path.Append(w.tweens.Move(t, {2.f, 0.f, 0.f}, 0.25f).SetEase(Ease::Linear).OnComplete([&landed] { ++landed; }));
        path.Append(w.tweens.Move(t, {3.f, 0.f, 0.f}, 0.25f).SetEase(Ease::Linear));
        path.AppendCallback([&thrown] { ++thrown; });
        w.Run(1.25);
    };
    // The counter sees what operator new does and what the tweens themselves allocate: the
    // first trip makes them. So the zero below means something.
    ASSERT_TRUE(test::CountsLibcAndNew());
    const std::uint64_t cold = test::ThreadAllocations();
    trip();
    ASSERT_GT(test::ThreadAllocations() - cold, 0u) << "the first trip allocates its tweens";
    for (int i = 0; i < 2; ++i) trip();
    const std::uint64_t before = test::ThreadAllocations();
    for (int i = 0; i < 20; ++i) trip();
    EXPECT_EQ(test::ThreadAllocations() - before, 0u);
    EXPECT_EQ(landed, 23);
    EXPECT_EQ(thrown, 23);
    EXPECT_NEAR(t.position().x, 3.f, 1e-4f) << "each trip played to its end";
}

}  // namespace
}  // namespace meadow
