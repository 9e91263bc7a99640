#pragma once
#include "engine/scene/Component.h"

namespace meadow {

// Marks a scene whose store pictures are taken by hand; the game itself never takes them
// (the shell's --screenshot option does that for any scene).
class ScreenshotTrigger : public Component {};

} // namespace meadow
