#pragma once
#include <memory>
#include <vector>

#include "engine/scene/Ref.h"
#include "src/core/Singleton.h"
#include "src/feedback/FeedbackType.h"

namespace meadow {

class Prefab;
class Texture2D;
class Transform;

// Makes the reward effects: a rising "+ value" label above an object and small models that
// arc onto the player. Every effect is a fresh copy that removes itself when done.
class FeedbackManager : public Singleton<FeedbackManager> {
public:
    // Set by the scene
    Ref<Transform> targetInPlayer;
    Ref<Transform> _parentFloatingtext;
    const Prefab* _floatingTextPref = nullptr;
    // Both lists are indexed by the FeedbackType value.
    std::vector<const Prefab*> _visualFeedBackPref;
    std::vector<std::shared_ptr<Texture2D>> _icons;

    void CreateFloatingTextFeedBack(int value, Transform* trans, FeedbackType feedback);
    void CreateVisualFeedback(Transform* startPosition, Transform* parent, Transform* endPosition,
                              FeedbackType feedback);
};

}  // namespace meadow
