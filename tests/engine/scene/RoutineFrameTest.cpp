#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "tests/support/TestWorld.h"

namespace meadow {
namespace {

// Reports the frame of the routine awaiting it and carries straight on.
struct FrameOf {
    void** out;
    bool await_ready() const noexcept { return false; }
    bool await_suspend(Routine::Handle h) const noexcept {
        *out = h.address();
        return false;
    }
    void await_resume() const noexcept {}
};

class Parker : public Component {
public:
    int finished = 0;
    Routine Park(void** frame, int frames) {
        co_await FrameOf{frame};
        for (int i = 0; i < frames; ++i) co_await NextFrame();
        ++finished;
    }
    // Big enough to bypass the kept frames.
    Routine ParkLarge(void** frame) {
        std::array<int, 4096> scratch{};
        co_await FrameOf{frame};
        scratch[4095] = 7;
        co_await NextFrame();
        finished += scratch[4095];
    }
};

TEST(RoutineFrameTest, EndedFramesAreReusedAndLiveOnesNeverShared) {
    test::TestWorld w;
    auto* p = w.Create("a")->AddComponent<Parker>();
    void *a = nullptr, *b = nullptr, *stopped = nullptr;
    p->StartRoutine(p->Park(&a, 1));
    p->StartRoutine(p->Park(&b, 2));
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
    w.Step(1);  // the first has ended, the second still runs
    void* c = nullptr;
    p->StartRoutine(p->Park(&c, 1));
    EXPECT_EQ(c, a);
    EXPECT_NE(c, b);

    // A stopped routine gives its frame back as well.
    const RoutineId id = p->StartRoutine(p->Park(&stopped, 5));
    p->StopRoutine(id);
    void* d = nullptr;
    p->StartRoutine(p->Park(&d, 1));
    EXPECT_EQ(d, stopped);
    w.Step(3);
    EXPECT_EQ(p->finished, 4);  // all but the stopped one

    void* large = nullptr;
    p->StartRoutine(p->ParkLarge(&large));
    w.Step(1);
    EXPECT_EQ(p->finished, 11);
}

}  // namespace
}  // namespace meadow
