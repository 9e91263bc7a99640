#pragma once
#include "engine/scene/Component.h"

namespace meadow {

// The point the herd follows, pushed back a step along its local z for every sheep added so a
// larger herd trails further behind the shepherd; the scene wires the herd's events to it.
class FollowingPoint : public Component {
public:
    // Set by the scene
    float changeValue = 0.025f;

    void AddSheep();
    void RemoveSheep();
};

}  // namespace meadow
