#pragma once
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Ref.h"
#include "src/core/Singleton.h"
#include "src/feedback/FeedbackType.h"

namespace meadow {

class GameObject;
class PoolObject;
class Prefab;
class Texture2D;
class Transform;

// Makes the reward effects: a rising "+ value" label above an object and small models that
// arc onto the player. Effects come from the pool and go back to it when done, so a steady
// stream of rewards builds nothing once as many copies exist as were ever shown together;
// without a pool each effect is a fresh copy that removes itself.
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

private:
    // A copy of `prefab` under `parent` with the template's own local rotation and scale, at
    // the world position `at`, or none.
    GameObject* Place(const Prefab& prefab, Transform* parent, Vec3 at);
};

}  // namespace meadow
