// Rewards shown again and again allocate nothing once their copies exist. This file counts
// every heap allocation of the feedback test program on the calling thread: it stands in for
// the C allocator (and so for operator new, which sits on it) and hands each call on to glibc's.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "engine/render/Texture2D.h"
#include "engine/scene/Prefab.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "src/feedback/FeedbackManager.h"
#include "src/feedback/FloatingText.h"
#include "src/feedback/PoolManager.h"
#include "src/feedback/VisualFeedbackObjects.h"
#include "tests/support/TestWorld.h"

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

// Hands out a collection the way the shaving machine does: the number at once, then three
// icons a tenth of a second apart from a routine.
class Collector : public Component {
public:
    FeedbackManager* feedback = nullptr;
    Transform* player = nullptr;
    void Collect() {
        feedback->CreateFloatingTextFeedBack(4, &transform(), FeedbackType::Wool);
        StartRoutine(FlyWool());
    }

private:
    Routine FlyWool() {
        for (int i = 0; i < 3; ++i) {
            feedback->CreateVisualFeedback(&transform(), nullptr, player, FeedbackType::Wool);
            co_await Wait(0.1);
        }
    }
};

TEST(RewardAllocationTest, CollectionsAllocateNothingOnceTheirCopiesExist) {
    if (!MEADOW_COUNTS_MALLOC) GTEST_SKIP() << "a sanitizer's allocator replaces the counting one";
    test::TestWorld w{1.f / 60.f};
    w.Create("Pool")->AddComponent<PoolManager>();
    GameObject* labels = w.Create("Labels");
    Prefab text{"FloatingText", [](GameObject& root) {
                    Canvas* canvas = UiFactory::CreateWorldCanvas(root.scene(), "Label", Vec3::zero(), {300.f, 100.f},
                                                                  0.012f, &root.transform());
                    Image* icon =
                        UiFactory::CreateImage(canvas->transform(), "Icon", {-70.f, 0.f}, {84.f, 84.f}, Rgba::white());
                    Text* value = UiFactory::CreateText(canvas->transform(), "Value", {40.f, 0.f}, {200.f, 100.f}, "");
                    root.AddComponent<FloatingText>([&](FloatingText& f) {
                        f._text = value;
                        f._icon = icon;
                    });
                }};
    Prefab model{"WoolIcon", [](GameObject& root) { root.AddComponent<VisualFeedbackObjects>(); }};
    auto* feedback = w.Create("Feedback")->AddComponent<FeedbackManager>([&](FeedbackManager& m) {
        m._parentFloatingtext = &labels->transform();
        m._floatingTextPref = &text;
        m._visualFeedBackPref = {&model, &model, &model};
        m._icons = {Image::CircleSprite(8), Image::CircleSprite(8), Image::CircleSprite(8)};
    });
    GameObject* player = w.Create("Player");
    player->transform().SetPosition({5.f, 1.f, 5.f});
    auto* machine = w.Create("Machine")->AddComponent<Collector>([&](Collector& c) {
        c.feedback = feedback;
        c.player = &player->transform();
    });
    w.Step(1);
    // Two collections overlapping, to make every copy the later ones need.
    machine->Collect();
    w.Step(20);
    machine->Collect();
    w.Step(300);

    const std::uint64_t probe = t_allocations;
    auto boxed = std::make_unique<int>(1);
    asm volatile("" : : "r"(boxed.get()) : "memory");  // kept, not folded away
    EXPECT_EQ(t_allocations - probe, 1u) << "the counter sees operator new";
    boxed.reset();

    const std::size_t objects = w.scene().objectCount();
    const std::uint64_t before = t_allocations;
    for (int round = 0; round < 5; ++round) {
        machine->Collect();
        w.Step(20);
        machine->Collect();
        w.Step(300);
    }
    EXPECT_EQ(t_allocations - before, 0u);
    EXPECT_EQ(w.scene().objectCount(), objects);
    EXPECT_EQ(w.scene().FindObjectsOfType<VisualFeedbackObjects>().size(), 0u) << "every icon landed";
}

}  // namespace
}  // namespace meadow
