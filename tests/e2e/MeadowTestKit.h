#pragma once
#include <cmath>
#include <functional>
#include <string>

#include "engine/save/SaveStore.h"
#include "engine/scene/Scene.h"
#include "scenes/meadow/MeadowScene.h"
#include "scenes/tuning/MeadowTuning.h"
#include "src/core/DisplayBase.h"
#include "src/game/GameManager.h"
#include "src/game/NumberDisplay.h"
#include "src/game/UIManager.h"
#include "src/player/Joystick.h"
#include "src/player/Shepherd.h"
#include "tests/support/InputDriver.h"
#include "tests/support/ScopedScreenSize.h"
#include "tests/support/TestWorld.h"

namespace meadow::test {

// The assembled game on a phone-shaped screen (540 x 960 unless told), headless, from a save prepared by `prepare`,
// run until the load behind the fades is done.
struct MeadowWorld {
    ScopedScreenSize screen;
    TestWorld w;
    InputDriver input{w};

    explicit MeadowWorld(const std::function<void(SaveStore&)>& prepare = {}, const MeadowTuning& tuning = {},
                         int screenWidth = 540, int screenHeight = 960)
        : screen(screenWidth, screenHeight) {
        Joystick::moveVector = {};
        if (prepare) prepare(w.saves());
        BuildMeadowScene(w.scene(), tuning);
        w.Advance(1.0);
    }
    ~MeadowWorld() { Joystick::moveVector = {}; }
    MeadowWorld(const MeadowWorld&) = delete;
    MeadowWorld& operator=(const MeadowWorld&) = delete;

    template <class T>
    T* Find() {
        return w.scene().FindFirstObjectOfType<T>();
    }
    GameManager& game() { return *Find<GameManager>(); }
    UIManager& ui() { return *Find<UIManager>(); }
    Shepherd& shepherd() { return *static_cast<Shepherd*>(game().shepherd.component()); }
    Vec3 shepherdAt() { return shepherd().transform().position(); }

    static bool Shown(const Ref<DisplayBase>& panel) { return panel && panel->gameObject().activeSelf(); }

    // Steers with the finger the way a player does: pressed at the middle of the screen and
    // pushed a little each frame towards the target (screen up is world +z, right is +x),
    // lifted and pressed again before it leaves the screen. Stops within `near` of the
    // target or after `maxFrames`; true when it got there.
    bool WalkTo(Vec3 target, float near = 0.3f, int maxFrames = 900) {
        const Vec2 centre{270.f, 480.f};
        Vec2 finger = centre;
        bool down = false;
        for (int i = 0; i < maxFrames; ++i) {
            const Vec3 at = shepherdAt();
            Vec2 to{target.x - at.x, target.z - at.z};
            if (to.magnitude() < near) break;
            to = to.normalized();
            ScriptedInput& s = input.script();
            if (!down) {
                finger = centre;
                s.PointerDown(s.frame(), finger);
                down = true;
            } else if ((finger - centre).magnitude() > 180.f) {
                s.PointerUp(s.frame());
                down = false;
            } else {
                finger = finger + to * 6.f;
                s.PointerMove(s.frame(), finger);
            }
            w.Step();
        }
        if (down) input.script().PointerUp(input.script().frame());
        w.Step(2);
        const Vec3 at = shepherdAt();
        return Vec2(target.x - at.x, target.z - at.z).magnitude() < near + 0.5f;
    }
};

} // namespace meadow::test
