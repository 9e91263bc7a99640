#include "engine/ui/CanvasGroup.h"

#include <vector>

#include "engine/scene/GameObject.h"

namespace meadow {

namespace {
// Visits the enabled groups from `object` upwards until one ignores its parents.
template <class F>
void ForGroups(const GameObject& object, F&& f) {
    // Asked for every button every frame: the list is kept.
    thread_local std::vector<CanvasGroup*> groups;
    for (const Transform* t = &object.transform(); t; t = t->parent()) {
        bool stop = false;
        t->gameObject().GetComponents(groups);
        for (CanvasGroup* g : groups) {
            if (!g->enabled()) continue;
            f(*g);
            stop = stop || g->ignoreParentGroups;
        }
        if (stop) return;
    }
}
} // namespace

float CanvasGroup::AlphaAt(const GameObject& object) {
    float a = 1.f;
    ForGroups(object, [&](const CanvasGroup& g) { a *= g.alpha; });
    return a;
}

bool CanvasGroup::InteractableAt(const GameObject& object) {
    bool ok = true;
    ForGroups(object, [&](const CanvasGroup& g) { ok = ok && g.interactable; });
    return ok;
}

bool CanvasGroup::BlocksRaycastsAt(const GameObject& object) {
    bool ok = true;
    ForGroups(object, [&](const CanvasGroup& g) { ok = ok && g.blocksRaycasts; });
    return ok;
}

} // namespace meadow
