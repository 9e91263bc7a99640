#pragma once
#include "engine/core/Log.h"
#include "engine/scene/Component.h"
#include "engine/scene/Scene.h"

namespace meadow {

// Base of every manager component: one live instance per type, found lazily in the active
// scene. The cache is dropped as soon as its object is destroyed, so the next use searches
// again; a miss is logged on every call, and nothing is ever created here.
template <class T>
class Singleton : public Component {
public:
    static T* instance() {
        if (!_instance) {
            Scene* s = Scene::active();
            if (s) _instance = s->FindFirstObjectOfType<T>();
        }
        if (!_instance) Log::Info("_instance is null");
        return _instance.get();
    }

private:
    static inline Ref<T> _instance;
};

} // namespace meadow
