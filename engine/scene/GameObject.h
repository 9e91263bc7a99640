#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

namespace meadow {

class Scene;

namespace detail {
// A hook counts as overridden when its member pointer no longer names Component's own.
template <class T>
constexpr std::uint8_t HookMask() {
    std::uint8_t m = 0;
    if (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) m |= 1;
    if (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) m |= 2;
    if (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) m |= 4;
    return m;
}
} // namespace detail

enum HookBits : std::uint8_t { kHookFixedUpdate = 1, kHookUpdate = 2, kHookLateUpdate = 4 };

class GameObject : public Object {
public:
    GameObject(Scene& scene, std::string name);
    ~GameObject() override;

    std::string name;

    Scene& scene() const { return *_scene; }
    Transform& transform() { return _transform; }
    const Transform& transform() const { return _transform; }

    bool activeSelf() const { return _activeSelf; }
    bool activeInHierarchy() const { return _activeInHierarchy; }
    // Activating runs Awake (first time) and OnEnable down the subtree; deactivating runs
    // OnDisable and stops the subtree's routines.
    void SetActive(bool active);

    int layer() const { return _layer; }
    void SetLayer(int layer);
    std::string tag;

    // Constructs the component; `init` runs before Awake, which is where scene-set fields
    // are wired. Awake and OnEnable run at once if the object is active.
    template <class T, class Init>
    T* AddComponent(Init&& init) {
        static_assert(std::is_base_of_v<Component, T>, "components derive from Component");
        auto c = std::make_unique<T>();
        T* raw = c.get();
        init(*raw);
        Attach(std::move(c), detail::HookMask<T>());
        return raw;
    }
    template <class T>
    T* AddComponent() {
        return AddComponent<T>([](T&) {});
    }

    template <class T>
    T* GetComponent() const {
        for (auto& c : _components)
            if (!c->_destroying)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        GetComponents(out);
        return out;
    }
    // The same into a list the caller keeps (emptied first), for searches made every frame.
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        out.clear();
        AppendComponents(out);
    }
    // Searches this object, then its children depth first.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (includeInactive || _activeInHierarchy)
            if (T* t = GetComponent<T>()) return t;
        for (Transform* c : _transform.children())
            if (T* t = c->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    // Appends to the caller's list (kept, so a search made every frame allocates nothing).
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (includeInactive || _activeInHierarchy) AppendComponents(out);
        for (Transform* c : _transform.children()) c->gameObject().GetComponentsInChildren<T>(out, includeInactive);
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const Transform* t = &_transform; t; t = t->parent())
            if (T* c = t->gameObject().GetComponent<T>()) return c;
        return nullptr;
    }

    const std::vector<std::unique_ptr<Component>>& components() const { return _components; }

    bool destroying() const { return _destroying; }

    // Engine side.
    void OnParentChanged(bool wasActiveInHierarchy);
    void SetHeld(bool held);

private:
    friend class Scene;
    friend class Component;
    // This object's live components of type T, added to the end of `out`.
    template <class T>
    void AppendComponents(std::vector<T*>& out) const {
        for (auto& c : _components)
            if (!c->_destroying)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    void Attach(std::unique_ptr<Component> c, std::uint8_t hooks);
    bool ComputeActiveInHierarchy() const;
    void RefreshActive();
    void ActivateComponents();
    void DeactivateComponents();

    Scene* _scene;
    Transform _transform;
    std::vector<std::unique_ptr<Component>> _components;
    bool _activeSelf = true;
    bool _activeInHierarchy = false;
    bool _held = false;
    bool _destroying = false;
    int _layer = 0;
    std::size_t _slot = 0;  // index in the scene's owning list
};

} // namespace meadow
