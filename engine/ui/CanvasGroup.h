#pragma once
#include "engine/scene/Component.h"

namespace meadow {

// Settings shared by everything below an object: alpha multiplies the alpha of every
// graphic inside; a group that is not interactable disables the buttons inside; a group
// that does not block raycasts lets the pointer through everything inside. Groups nest
// and combine (alphas multiply, flags must all allow) unless one ignores its parents.
class CanvasGroup : public Component {
public:
    // Set by the scene
    float alpha = 1.f;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    // The combined values of this object's groups and those above it (1 / true when none).
    static float AlphaAt(const GameObject& object);
    static bool InteractableAt(const GameObject& object);
    static bool BlocksRaycastsAt(const GameObject& object);
};

} // namespace meadow
