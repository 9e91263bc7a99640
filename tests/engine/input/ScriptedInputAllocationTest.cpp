// A script fed for hours, as the built-in player feeds its own, keeps only what is still to
// come. This file counts every heap allocation of the input test program on the calling
// thread: it stands in for the C allocator (and so for operator new, which sits on it) and
// hands each call on to glibc's.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/input/Input.h"
#include "engine/input/ScriptedInput.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MEADOW_COUNTS_MALLOC 0  // the sanitizer owns malloc
#else
#define MEADOW_COUNTS_MALLOC 1
#endif

namespace {
thread_local std::uint64_t t_allocations __attribute__((tls_model("initial-exec"))) = 0;
}

#if MEADOW_COUNTS_MALLOC
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);

void* malloc(std::size_t size) noexcept {
    ++t_allocations;
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) noexcept {
    ++t_allocations;
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) noexcept {
    if (size != 0 || !p) ++t_allocations;
    return __libc_realloc(p, size);
}
void* memalign(std::size_t alignment, std::size_t size) noexcept {
    ++t_allocations;
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    ++t_allocations;
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    ++t_allocations;
    void* p = __libc_memalign(alignment, size);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
}
#endif

namespace meadow {
namespace {

// Every frame the pointer moves; every 90th it taps (down now, up on the next frame), and one
// key press waits far ahead the whole time, so the script never runs dry.
TEST(ScriptedInputAllocation, AScriptFedEveryFrameForHoursAllocatesNothingOnceWarm) {
    if (!MEADOW_COUNTS_MALLOC) GTEST_SKIP() << "a sanitizer's allocator replaces the counting one";
    Input::Reset();
    constexpr int kWarm = 5'000, kFrames = 216'001;  // an hour at 60 frames a second, ending on a tap
    constexpr int kKeyFrame = 200'000;
    ScriptedInput script;
    script.KeyPress(kKeyFrame, KeyCode::Space);

    int taps = 0, keyDownAt = -1;
    Vec2 lastMove;
    auto play = [&](int f) {
        lastMove = {static_cast<float>(f % 640), static_cast<float>((f * 7) % 960)};
        if (f % 90 == 0) script.PointerDown(f, lastMove).PointerUp(f + 1, lastMove);
        script.PointerMove(f, lastMove);
        Input::BeginFrame();
        taps += Input::GetPointerDown();
        if (Input::GetKeyDown(KeyCode::Space)) keyDownAt = f;
    };
    for (int f = 0; f < kWarm; ++f) play(f);

    // The counter sees what operator new does, so the zero below means something.
    const std::uint64_t probe = t_allocations;
    char* copied = strdup("a block made inside libc");
    auto boxed = std::make_unique<int>(1);
    asm volatile("" : : "r"(copied), "r"(boxed.get()) : "memory");  // kept, not folded away
    EXPECT_EQ(t_allocations - probe, 2u);
    std::free(copied);
    boxed.reset();

    const std::uint64_t before = t_allocations;
    for (int f = kWarm; f < kFrames; ++f) play(f);
    EXPECT_EQ(t_allocations - before, 0u);

    // Nothing scheduled was lost or moved in time by dropping what was played.
    EXPECT_EQ(taps, (kFrames + 89) / 90);
    EXPECT_EQ(keyDownAt, kKeyFrame);
    EXPECT_EQ(Input::pointerPosition(), lastMove);
    EXPECT_FALSE(script.finished()) << "the last tap's release is still to come";
    Input::BeginFrame();
    EXPECT_TRUE(Input::GetPointerUp());
    EXPECT_TRUE(script.finished());
    Input::Reset();
}

}  // namespace
}  // namespace meadow
