#pragma once
#include "engine/scene/Component.h"

namespace meadow {

// Marks what an interaction zone reacts to; the shepherd is the one in the game.
class Interactor : public Component {};

}  // namespace meadow
