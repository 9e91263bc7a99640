#include "src/feedback/FeedbackManager.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Image.h"
#include "src/feedback/FloatingText.h"
#include "src/feedback/PoolManager.h"
#include "src/feedback/VisualFeedbackObjects.h"
#include "src/core/SoundCue.h"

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

GameObject* FeedbackManager::Place(const Prefab& prefab, Transform* parent, Vec3 at) {
    PoolManager* pool = PoolManager::instance();
    if (!pool) {
        GameObject* copy = scene().Instantiate(prefab, parent);
        copy->transform().SetPosition(at);
        return copy;
    }
    // A fresh copy keeps the template's local rotation and scale under its parent; a reused one
    // is put back to them, whatever its trips to and from the pool made of its world pose.
    const Transform& shape = prefab.Template().transform();
    const Quat rotation = parent ? parent->rotation() * shape.localRotation() : shape.localRotation();
    PoolObject* copy = pool->Instantiate(&prefab, at, rotation, parent);
    if (!copy) return nullptr;
    Transform& t = copy->transform();
    t.SetLocalRotation(shape.localRotation());
    t.SetLocalScale(shape.localScale());
    t.SetPosition(at);
    return &copy->gameObject();
}

void FeedbackManager::CreateFloatingTextFeedBack(int value, Transform* trans, FeedbackType feedback) {
    if (!trans) return;
    if (!_floatingTextPref) {
        Log::Diag("FeedbackManager._floatingTextPref is not set");
        return;
    }
    if (!_floatingTextPref->Template().GetComponent<FloatingText>()) {
        Log::Diag("the floating text template '" + _floatingTextPref->name() + "' has no FloatingText");
        return;
    }
    // Without its icon the reward still shows its number.
    const std::shared_ptr<Texture2D>* icon = Entry(_icons, feedback, "_icons");
    // The target's local y scale stands for its height.
    const Vec3 at = trans->position();
    GameObject* copy =
        Place(*_floatingTextPref, _parentFloatingtext.get(), Vec3{at.x, at.y + 1.5f * trans->localScale().y, at.z});
    if (!copy) return;
    copy->GetComponent<FloatingText>()->Init(value, icon ? *icon : nullptr);
}

void FeedbackManager::CreateVisualFeedback(Transform* startPosition, Transform* parent, Transform* endPosition,
                                           FeedbackType feedback) {
    if (!startPosition || !endPosition) return;
    const Prefab* const* pref = Entry(_visualFeedBackPref, feedback, "_visualFeedBackPref");
    if (!pref) return;
    if (!(*pref)->Template().GetComponent<VisualFeedbackObjects>()) {
        Log::Diag("the flying icon template '" + (*pref)->name() + "' has no VisualFeedbackObjects");
        return;
    }
    GameObject* copy = Place(**pref, parent, startPosition->position());
    if (!copy) return;
    auto* icon = copy->GetComponent<VisualFeedbackObjects>();
    icon->SetTarget(endPosition);
    icon->SetMove(true);
    const SoundCue cue = feedback == FeedbackType::Wool   ? SoundCue::FlyingWool
                         : feedback == FeedbackType::Coin ? SoundCue::FlyingCoin
                                                          : SoundCue::FlyingSheep;
    SoundCues::Raise(cue, startPosition->position());
}

}  // namespace meadow
