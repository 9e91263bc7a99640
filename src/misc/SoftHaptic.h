#pragma once
#include "engine/scene/Component.h"

namespace meadow {

// A light tap for any control the scene wires to it; silent when there is no haptic manager.
class SoftHaptic : public Component {
public:
    void DoHaptic();
};

}  // namespace meadow
