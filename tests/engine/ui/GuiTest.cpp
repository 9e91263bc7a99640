/*
 * Checks that a label asked for in one frame is drawn in that frame and gone in the next. A
 * component asks for its label from Update, stepping the world empties the pending list into the
 * last-frame list, and the test reads that list after each step.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/scene/Component.h"
#include "engine/ui/Gui.h"
#include "engine/ui/UiSystem.h"
#include "tests/support/TestWorld.h"

namespace meadow {
namespace {

// Asks for one overlay label per frame while it counts up to `frames`.
class Overlay : public Component {
public:
    int frames = 1;
    int shown = 0;
    void Update() override {
        if (shown >= frames) return;
        ++shown;
        Gui::Label({20.f, 20.f, 540.f, 19.f}, std::to_string(shown), {19.f, true, Rgba::white(), TextAnchor::UpperLeft});
    }
};

TEST(Gui, ALabelLastsForTheFrameItWasAskedIn) {
    Gui::Reset();
    test::TestWorld world;
    auto* overlay = world.Create("FPS")->AddComponent<Overlay>([](Overlay& o) { o.frames = 2; });
    world.Step(1);
    ASSERT_NE(world.scene().FindSystem<UiSystem>(), nullptr) << "a label brings the UI system in";
    EXPECT_TRUE(Gui::pending().empty());
    ASSERT_EQ(Gui::lastFrame().size(), 1u);
    EXPECT_EQ(Gui::lastFrame()[0].text, "1");
    EXPECT_TRUE(Gui::lastFrame()[0].style.bold);
    EXPECT_FLOAT_EQ(Gui::lastFrame()[0].style.fontSize, 19.f);

    world.Step(1);
    ASSERT_EQ(Gui::lastFrame().size(), 1u);
    EXPECT_EQ(Gui::lastFrame()[0].text, "2");
    // The third step finds shown equal to frames at 2, so Update returns before asking, and frame
    // two's label must not linger.
    world.Step(1);
    EXPECT_TRUE(Gui::lastFrame().empty()) << "nothing asked for, nothing drawn";
    EXPECT_EQ(overlay->shown, 2);
}

} // namespace
} // namespace meadow
