#pragma once
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace meadow {

class RectTransform;

// Frames per second in the top-left corner, from a smoothed frame time that ignores the
// game's time scale. The label scales with the screen: 2 % of its height.
class FPSDisplay : public Component {
public:
    float deltaTime = 0.f;  // smoothed unscaled frame time, seconds
    // A screen element the figure is written in instead (a free spot of the HUD), no taller
    // than it.
    Ref<RectTransform> spot;

    void Update() override;

    // The figure as shown: a whole number of frames per second.
    std::string Text() const;
    static int FontSizeFor(int screenHeight) { return (screenHeight * 2) / 100; }
};

} // namespace meadow
