#include "src/feedback/FeedbackManager.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Image.h"
#include "src/feedback/FloatingText.h"
#include "src/feedback/VisualFeedbackObjects.h"

namespace meadow {

namespace {
const char* TypeName(FeedbackType t) {
    switch (t) {
        case FeedbackType::Wool:
            return "Wool";
        case FeedbackType::Coin:
            return "Coin";
        case FeedbackType::Sheep:
            return "Sheep";
    }
    return "?";
}

// A scene that lacks an entry is a wiring fault: say which, and show nothing rather than crash.
template <class T>
const T* Entry(const std::vector<T>& list, FeedbackType t, const char* field) {
    const auto i = static_cast<std::size_t>(t);
    if (i < list.size() && list[i]) return &list[i];
    Log::Diag(std::string("FeedbackManager.") + field + " has no entry for " + TypeName(t));
    return nullptr;
}
}  // namespace

void FeedbackManager::CreateFloatingTextFeedBack(int value, Transform* trans, FeedbackType feedback) {
    if (!trans) return;
    if (!_floatingTextPref) {
        Log::Diag("FeedbackManager._floatingTextPref is not set");
        return;
    }
    // Without its icon the reward still shows its number.
    const std::shared_ptr<Texture2D>* icon = Entry(_icons, feedback, "_icons");
    GameObject* copy = scene().Instantiate(*_floatingTextPref, _parentFloatingtext.get());
    auto* text = copy->GetComponent<FloatingText>();
    if (!text) {
        Log::Diag("the floating text template '" + _floatingTextPref->name() + "' has no FloatingText");
        scene().Destroy(copy);
        return;
    }
    // The target's local y scale stands for its height.
    const Vec3 at = trans->position();
    copy->transform().SetPosition(Vec3{at.x, at.y + 1.5f * trans->localScale().y, at.z});
    text->Init(value, icon ? *icon : nullptr);
}

void FeedbackManager::CreateVisualFeedback(Transform* startPosition, Transform* parent, Transform* endPosition,
                                           FeedbackType feedback) {
    if (!startPosition || !endPosition) return;
    const Prefab* const* pref = Entry(_visualFeedBackPref, feedback, "_visualFeedBackPref");
    if (!pref) return;
    GameObject* copy = scene().Instantiate(**pref, parent);
    auto* icon = copy->GetComponent<VisualFeedbackObjects>();
    if (!icon) {
        Log::Diag("the flying icon template '" + (*pref)->name() + "' has no VisualFeedbackObjects");
        scene().Destroy(copy);
        return;
    }
    copy->transform().SetPosition(startPosition->position());
    icon->SetTarget(endPosition);
    icon->SetMove(true);
}

}  // namespace meadow
