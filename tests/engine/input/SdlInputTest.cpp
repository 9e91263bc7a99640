// SDL events as the platform hands them over, decoded without a window (the screen size
// stands in for the window's).
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <utility>
#include <vector>

#include "engine/input/Input.h"
#include "tests/support/ScopedScreenSize.h"

namespace meadow {
namespace {

// Builds SDL events by hand and passes them to Input::HandleSdlEvent, which applies them at once
// unless a change has to wait for the next frame. The screen is fixed at 540 x 960 because
// positions are worked out from its size.
class SdlInputTest : public ::testing::Test {
protected:
    void SetUp() override { Input::Reset(); }
    void TearDown() override { Input::Reset(); }
    test::ScopedScreenSize screen{540, 960};

    // SDL_Event is a union, so motion and button events must each fill the member that matches
    // their type.
    static void Mouse(Uint32 type, int x, int y, Uint32 which = 0, Uint8 button = SDL_BUTTON_LEFT) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.which = which;
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.which = which;
            e.button.button = button;
            e.button.x = x;
            e.button.y = y;
        }
        Input::HandleSdlEvent(&e);
    }
    // SDL gives finger positions as fractions of the window, measured from the top left.
    static void Finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        Input::HandleSdlEvent(&e);
    }
    static void Key(Uint32 type, SDL_Keycode sym, Uint8 repeat = 0) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = sym;
        e.key.repeat = repeat;
        Input::HandleSdlEvent(&e);
    }
};

// SDL counts y downwards and Input upwards: on a screen 960 high, y = 20 becomes 960 - 20 = 940
// and y = 960 becomes 0.
TEST_F(SdlInputTest, MouseButtonZeroIsThePointerMeasuredFromTheBottomLeft) {
    Input::BeginFrame();
    Mouse(SDL_MOUSEBUTTONDOWN, 10, 20);
    EXPECT_TRUE(Input::GetPointerDown());
    EXPECT_EQ(Input::pointerPosition(), Vec2(10.f, 940.f));
    Mouse(SDL_MOUSEBUTTONDOWN, 0, 0, 0, SDL_BUTTON_RIGHT);  // other buttons are not the pointer
    Input::BeginFrame();
    Mouse(SDL_MOUSEMOTION, 100, 960);
    EXPECT_EQ(Input::pointerPosition(), Vec2(100.f, 0.f));
    // Letting go of the right button must not end the left button's press.
    Mouse(SDL_MOUSEBUTTONUP, 100, 960, 0, SDL_BUTTON_RIGHT);
    EXPECT_TRUE(Input::GetPointer());
    Mouse(SDL_MOUSEBUTTONUP, 100, 960);
    EXPECT_TRUE(Input::GetPointerUp());
}

// The finger that goes down first owns the pointer, by its id, until that same finger lifts. Its
// (0.5, 0.25) becomes x = 0.5 * 540 = 270 and y = 960 - 0.25 * 960 = 720.
TEST_F(SdlInputTest, TheFirstFingerIsThePointerAndMadeUpMouseEventsAreIgnored) {
    Input::BeginFrame();
    Finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f);
    Mouse(SDL_MOUSEBUTTONDOWN, 270, 240, SDL_TOUCH_MOUSEID);  // SDL's copy of the touch
    EXPECT_TRUE(Input::GetPointerDown());
    EXPECT_EQ(Input::pointerPosition(), Vec2(270.f, 720.f));

    Input::BeginFrame();
    Finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f);    // a second finger does not take over
    Finger(SDL_FINGERMOTION, 8, 0.1f, 0.1f);
    Mouse(SDL_MOUSEBUTTONDOWN, 5, 5);         // nor does the mouse while the finger holds it
    EXPECT_EQ(Input::pointerPosition(), Vec2(270.f, 720.f));
    Finger(SDL_FINGERMOTION, 7, 0.f, 1.f);
    EXPECT_EQ(Input::pointerPosition(), Vec2(0.f, 0.f));
    Finger(SDL_FINGERUP, 8, 0.1f, 0.1f);
    EXPECT_TRUE(Input::GetPointer());
    Finger(SDL_FINGERUP, 7, 0.f, 1.f);
    EXPECT_TRUE(Input::GetPointerUp());
    // SDL's copy of the release comes after the finger has already let go; it must leave nothing
    // waiting for the next frame.
    Mouse(SDL_MOUSEBUTTONUP, 270, 240, SDL_TOUCH_MOUSEID);
    Input::BeginFrame();
    EXPECT_EQ(Input::pendingCount(), 0);
    EXPECT_FALSE(Input::GetPointer() || Input::GetPointerDown() || Input::GetPointerUp());
}

TEST_F(SdlInputTest, KeysIgnoreRepeatsAndFocusLossReleasesEverything) {
    Input::BeginFrame();
    Key(SDL_KEYDOWN, SDLK_SPACE);
    Key(SDL_KEYDOWN, SDLK_a);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::A));
    Mouse(SDL_MOUSEBUTTONDOWN, 1, 1);
    // The presses need a frame of their own, or the releases made by the focus loss below would
    // have to wait instead of showing at once.
    Input::BeginFrame();
    Key(SDL_KEYDOWN, SDLK_SPACE, 1);
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Space)) << "auto-repeat is not a new press";
    EXPECT_TRUE(Input::GetKey(KeyCode::Space));

    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    Input::HandleSdlEvent(&focus);
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Space));
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::A));
    EXPECT_TRUE(Input::GetPointerUp());
    EXPECT_FALSE(Input::anyKey());
}

// The expected list ends with the focus loss, the pointer and key releases it causes, and the
// focus gain. Those releases carry the origin Window, although the presses came from Touch and
// Keyboard.
TEST_F(SdlInputTest, TheObserverSeesEveryDecodedChangeWithItsOriginInOrder) {
    // What a session recorder writes: a change that waits for a later frame is still seen
    // once, when it is submitted, and a focus loss is seen before the releases it makes.
    std::vector<std::pair<InputEvent::Kind, InputEvent::Origin>> seen;
    Input::SetSubmitObserver([&](const InputEvent& e) { seen.emplace_back(e.kind, e.origin); });
    using K = InputEvent::Kind;
    using O = InputEvent::Origin;
    Input::BeginFrame();
    Key(SDL_KEYDOWN, SDLK_SPACE);
    Mouse(SDL_MOUSEBUTTONDOWN, 1, 1);
    Mouse(SDL_MOUSEBUTTONUP, 1, 1);  // waits for the next frame
    // Finger 7 is reported down twice, here and after the next BeginFrame, but only one touch
    // PointerDown may reach the observer.
    Finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f);
    Input::BeginFrame();
    Finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f);
    Finger(SDL_FINGERMOTION, 7, 0.2f, 0.5f);
    // Two more frames let the waiting changes play out, so the pointer is held when the focus goes
    // and there is a press to release.
    Input::BeginFrame();
    Input::BeginFrame();
    ASSERT_EQ(Input::pendingCount(), 0);
    SDL_Event window{};
    window.type = SDL_WINDOWEVENT;
    window.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    Input::HandleSdlEvent(&window);
    EXPECT_FALSE(Input::hasFocus());
    window.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    Input::HandleSdlEvent(&window);
    EXPECT_TRUE(Input::hasFocus());
    // The observer refers to the local list seen, and TearDown runs only after that list is gone,
    // so the observer is taken off here.
    Input::SetSubmitObserver({});

    const std::vector<std::pair<K, O>> want = {
        {K::KeyDown, O::Keyboard},   {K::PointerDown, O::Mouse},  {K::PointerUp, O::Mouse},
        {K::PointerDown, O::Touch},  {K::PointerMove, O::Touch},  {K::FocusLost, O::Window},
        {K::PointerUp, O::Window},   {K::KeyUp, O::Window},       {K::FocusGained, O::Window},
    };
    EXPECT_EQ(seen, want);
}

} // namespace
} // namespace meadow
