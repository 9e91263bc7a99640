#pragma once
#include <string>

#include "engine/scene/Component.h"

namespace meadow {

// Frames per second in the top-left corner, from a smoothed frame time that ignores the
// game's time scale. The label scales with the screen: 2 % of its height.
class FPSDisplay : public Component {
public:
    float deltaTime = 0.f;  // smoothed unscaled frame time, seconds

    void Update() override;

    // The figure as shown: a whole number of frames per second.
    std::string Text() const;
    static int FontSizeFor(int screenHeight) { return (screenHeight * 2) / 100; }
};

} // namespace meadow
