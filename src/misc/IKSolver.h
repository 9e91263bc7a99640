#pragma once
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace meadow {

class Transform;

// Bends a chain of bones so its tip reaches an end point, solved by FABRIK after every
// frame's work (so it has the last word over animation). Each solve starts from the rest
// pose (the chain as it stood when the component woke, carried along by the root's parent),
// keeps every bone's length, turns the middle joints towards the pole target, and points the
// chain straight at an end point it cannot reach.
class IKSolver : public Component {
public:
    // Set by the scene
    std::vector<Ref<Transform>> bones;  // joints from the root to the tip; bone i joins i and i + 1
    Ref<Transform> endPoint;            // what the tip reaches for
    Ref<Transform> poleTarget;          // which way the middle joints bend; none keeps the rest bend
    int iterations = 10;
    float delta = 0.001f;  // the tip this close to the end point is close enough

    void Awake() override;
    void LateUpdate() override;

    void Solve();

    // Bone lengths and the whole reach, as measured at rest (0 before Awake).
    float boneLength(int bone) const;
    float chainLength() const { return _chainLength; }

private:
    struct Rest {
        Vec3 direction;  // from this joint to the next, in the root's parent space
        float length = 0.f;
        Quat rotation;  // in the root's parent space
    };
    Quat ParentRotation() const;

    std::vector<Rest> _rest;
    std::vector<Vec3> _points;
    float _chainLength = 0.f;
    bool _ready = false;
};

} // namespace meadow
