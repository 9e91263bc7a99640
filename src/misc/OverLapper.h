#pragma once
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace meadow {

// The prototype's goal box: once it holds more sheep colliders than `sheepCount`, the level
// is won, once; after that it stops counting.
class OverLapper : public Component {
public:
    // Set by the scene
    LayerSet sheepMask;
    Vec2 boxSize;  // full width and height, centred on the object, not turned
    int sheepCount = 10;

    void Update() override;

    bool hasWon() const { return won; }
    // Sheep colliders in the box at the last count.
    int lastCount() const { return _lastCount; }

private:
    bool won = false;
    int _lastCount = 0;
};

} // namespace meadow
