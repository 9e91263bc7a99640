// Rewards shown again and again allocate nothing once their copies exist. The feedback test
// program's allocations are counted on the calling thread (tests/support/CountedMalloc.h).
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
#include "tests/support/CountedMalloc.h"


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
    // Asks for icons about 0, 0.1 and 0.2 seconds after it starts, then ends after one more wait.
    Routine FlyWool() {
        for (int i = 0; i < 3; ++i) {
            feedback->CreateVisualFeedback(&transform(), nullptr, player, FeedbackType::Wool);
            co_await Wait(0.1);
        }
    }
};

TEST(RewardAllocationTest, CollectionsAllocateNothingOnceTheirCopiesExist) {
    if (!test::kCountsMalloc) GTEST_SKIP() << "a sanitizer's allocator replaces the counting one";
    // At this step 20 frames are a third of a second and 300 frames are five seconds.
    test::TestWorld w{1.f / 60.f};
    w.Create("Pool")->AddComponent<PoolManager>();
    GameObject* labels = w.Create("Labels");
    Prefab text{"FloatingText", [](GameObject& root) {
                    Canvas* canvas = UiFactory::CreateWorldCanvas(root.scene(), "Label", Vec3::zero(), {300.f, 100.f},
                                                                  0.012f, &root.transform());
                    Image* icon =
                        UiFactory::CreateImage(canvas->transform(), "Icon", {-70.f, 0.f}, {84.f, 84.f}, Rgba::white());
                    Text* value = UiFactory::CreateText(canvas->transform(), "Value", {40.f, 0.f}, {200.f, 100.f}, "");
                    // Captures the builder's locals by reference, so this initializer has to run
                    // before the builder returns.
                    root.AddComponent<FloatingText>([&](FloatingText& f) {
                        f._text = value;
                        f._icon = icon;
                    });
                }};
    Prefab model{"WoolIcon", [](GameObject& root) { root.AddComponent<VisualFeedbackObjects>(); }};
    auto* feedback = w.Create("Feedback")->AddComponent<FeedbackManager>([&](FeedbackManager& m) {
        m._parentFloatingtext = &labels->transform();
        m._floatingTextPref = &text;
        // The same model fills each slot, so the icons share one template whichever slot the wool
        // type picks.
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
    // By now the first collection has asked for its three icons, the last at about frame 12. The
    // second starts on top of it, which sets the number of copies needed at once.
    w.Step(20);
    machine->Collect();
    w.Step(300);

    // Checks the counter itself first: a counter that saw nothing would make the zero expected
    // below meaningless.
    const std::uint64_t probe = test::ThreadAllocations();
    auto boxed = std::make_unique<int>(1);
    asm volatile("" : : "r"(boxed.get()) : "memory");  // kept, not folded away
    EXPECT_EQ(test::ThreadAllocations() - probe, 1u) << "the counter sees operator new";
    boxed.reset();

    const std::size_t objects = w.scene().objectCount();
    // Read last before the loop, so that none of the setup above is counted.
    const std::uint64_t before = test::ThreadAllocations();
    // Repeats the warm-up's spacing exactly. Collections closer together could need more copies at
    // once, and making those would allocate.
    for (int round = 0; round < 5; ++round) {
        machine->Collect();
        w.Step(20);
        machine->Collect();
        w.Step(300);
    }
    // Compared before the type search below, whose returned list may allocate by itself.
    EXPECT_EQ(test::ThreadAllocations() - before, 0u);
    EXPECT_EQ(w.scene().objectCount(), objects);
    // The copies still exist, as the object count shows, so an empty result means they are
    // inactive and back in the pool.
    EXPECT_EQ(w.scene().FindObjectsOfType<VisualFeedbackObjects>().size(), 0u) << "every icon landed";
}

}  // namespace
}  // namespace meadow
