#pragma once
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/time/Time.h"
#include "engine/tween/TweenManager.h"
#include "tests/support/TestWorld.h"

namespace meadow::test {

// A frame time that sums exactly in binary, so tween times land on frame boundaries.
inline constexpr float kFrame = 1.f / 64.f;

inline int FramesFor(double seconds) { return static_cast<int>(std::lround(seconds / kFrame)); }

// A world on kFrame frames with its tween service at hand.
struct TweenWorld {
    TestWorld world{kFrame};
    TweenManager& tweens = world.scene().GetSystem<TweenManager>();
    void Run(double seconds) { world.Step(FramesFor(seconds)); }
};

// A float behind a getter and setter that counts the writes it receives.
struct FloatBox {
    float value = 0.f;
    int writes = 0;
    auto getter() {
        return [this] { return value; };
    }
    auto setter() {
        return [this](float v) {
            value = v;
            ++writes;
        };
    }
};

// Where ordered events of a test are written down.
struct Journal {
    std::vector<std::string> lines;
    auto Note(std::string line) {
        return [this, line = std::move(line)] { lines.push_back(line); };
    }
    // Notes the line with the game time it happened at, "name@0.5".
    auto Stamp(std::string line) {
        return [this, line = std::move(line)] {
            char at[32];
            std::snprintf(at, sizeof at, "@%g", Time::timeAsDouble());
            lines.push_back(line + at);
        };
    }
};

} // namespace meadow::test
