#pragma once
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace meadow {

class Prefab;

// Tuning for scattering decorations in rows (templates, how many, how far apart, how big,
// whether to drop them onto the ground). It places nothing while the game runs: scenes are
// built in code, and a scene that wants the scatter reads these values.
class ObjectSpawner : public Component {
public:
    // Set by the scene
    std::vector<std::shared_ptr<Prefab>> _prefs;
    float _chanse = 0.5f;  // between 0 and 1
    float _lineCount = 100.f;
    float _gapBetween = 1.f;
    float _objectsInLine = 10.f;
    LayerSet groundLayer;
    float _minScale = 1.f;
    float _maxScale = 1.f;
    bool _useRaycast = false;
};

} // namespace meadow
