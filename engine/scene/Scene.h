#pragma once
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/InvokeScheduler.h"
#include "engine/scene/RoutineScheduler.h"
#include "engine/scene/SceneFwd.h"
#include "engine/scene/SceneSystem.h"

namespace meadow {

// Layer names and which layers collide: the project settings a scene carries.
struct LayerSettings {
    std::array<std::string, 32> names{};
    std::array<std::uint32_t, 32> collides{};  // bit j of entry i: layer i meets layer j
    LayerSettings();
};

// Owns its root objects, the per-scene services (routines, timed calls, systems) and the
// phases of one frame. Everything runs on the main thread.
class Scene {
public:
    explicit Scene(std::string name = "Scene");
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return _name; }

    // The scene game code reaches through singletons and static queries.
    static Scene* active();
    static void SetActive(Scene* scene);

    // --- Objects ---------------------------------------------------------------------
    GameObject* CreateObject(std::string name, Transform* parent = nullptr);
    // Builds a copy from the recipe; hooks run once the whole tree exists.
    GameObject* Instantiate(const Prefab& prefab, Transform* parent = nullptr);
    GameObject* Instantiate(const Prefab& prefab, Vec3 position, Quat rotation, Transform* parent = nullptr);
    // Removed at the end of the frame (or after `delay` seconds of scaled time).
    void Destroy(GameObject* object, float delay = 0.f);
    void Destroy(Component* component);
    // Removes at once; not from inside the object's own hooks.
    void DestroyImmediate(GameObject* object);

    const std::vector<GameObject*>& roots() const { return _roots; }
    std::size_t objectCount() const { return _objects.size(); }
    GameObject* Find(std::string_view name) const;

    // First component of type T on an active object, in creation order.
    template <class T>
    T* FindFirstObjectOfType() const {
        for (Component* c : _components)
            if (Findable(c, false))
                if (auto* t = dynamic_cast<T*>(c)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (Component* c : _components)
            if (Findable(c, includeInactive))
                if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
        return out;
    }

    // --- Layers ----------------------------------------------------------------------
    LayerSettings& layers() { return _layers; }
    const LayerSettings& layers() const { return _layers; }
    // -1 when no layer has that name.
    int NameToLayer(std::string_view name) const;
    const std::string& LayerToName(int layer) const;
    void SetLayerName(int layer, std::string name);
    LayerSet GetMask(std::initializer_list<std::string_view> names) const;
    void SetLayerCollision(int a, int b, bool collide);
    bool LayersCollide(int a, int b) const;

    // --- Services --------------------------------------------------------------------
    template <class T>
    T& GetSystem() {
        if (T* s = FindSystem<T>()) return *s;
        auto owned = std::make_unique<T>(*this);
        T* raw = owned.get();
        AddSystem(std::type_index(typeid(T)), std::move(owned));
        return *raw;
    }
    template <class T>
    T* FindSystem() const {
        for (auto& e : _systems)
            if (e.type == std::type_index(typeid(T))) return static_cast<T*>(e.system.get());
        return nullptr;
    }
    RoutineScheduler& routines() { return _routines; }
    InvokeScheduler& invokes() { return _invokes; }

    // --- Frame phases (the frame loop calls these in order) ---------------------------
    void RunPendingStarts();
    void RunFixedStep(float dt);
    void RunUpdate();
    void RunPostUpdate();
    void RunPreLateUpdate();
    void RunLateUpdate();
    void RunRender();
    void RunEndOfFrame();
    void RunApplicationQuit();

    // A scene that only holds prefab templates: nothing in it ever becomes active.
    bool templateHolder() const { return _templateHolder; }
    // True while the scene is being taken apart: hooks that would reach other objects skip.
    bool tearingDown() const { return _tearingDown; }
    void MarkTemplateHolder() { _templateHolder = true; }

private:
    friend class GameObject;
    friend class Component;
    struct SystemEntry {
        std::type_index type;
        std::unique_ptr<SceneSystem> system;
    };
    void AddSystem(std::type_index type, std::unique_ptr<SceneSystem> system);
    // A live component, on an active object unless inactive ones count: what the type searches
    // see. Out of line so this header needs only the object's name.
    static bool Findable(const Component* c, bool includeInactive);
    void Register(Component* c);
    void QueueStart(Component* c);
    void ForgetComponent(Component* c);
    // Owned, listed as a root, placed under `parent`; no hooks run yet.
    GameObject* NewObject(std::string name, Transform* parent, bool held);
    void AddRoot(GameObject* go);
    void RemoveRoot(GameObject* go);
    void DestroyNow(GameObject* go);
    void DestroyComponentNow(Component* c);
    void RunHook(std::vector<Component*>& list, void (Component::*hook)());
    void CompactLists();
    // Lists that remember each member's place in it, in Component::_slots.
    enum ListSlot : std::uint32_t { kAll, kFixed, kUpdate, kLate, kStart };
    static void Enlist(std::vector<Component*>& list, Component* c, ListSlot slot);
    static void Delist(std::vector<Component*>& list, Component* c, ListSlot slot);
    static void Compact(std::vector<Component*>& list, ListSlot slot);

    std::string _name;
    std::vector<GameObject*> _roots;
    std::vector<std::unique_ptr<GameObject>> _objects;  // owns every object, in no particular order
    std::vector<Component*> _components;
    std::vector<Component*> _fixedUpdaters, _updaters, _lateUpdaters;
    std::vector<Component*> _pendingStart;
    std::vector<Ref<GameObject>> _destroyQueue, _destroyingObjects;
    std::vector<Ref<Component>> _destroyComponentQueue, _destroyingComponents;
    std::vector<GameObject*> _subtrees;  // DestroyNow's walk, kept between calls
    struct Delayed {
        Ref<GameObject> object;
        double due;
    };
    std::vector<Delayed> _delayedDestroy;
    std::vector<SystemEntry> _systems;
    RoutineScheduler _routines;
    InvokeScheduler _invokes;
    LayerSettings _layers;
    bool _listsDirty = false;
    bool _templateHolder = false;
    bool _tearingDown = false;
};

} // namespace meadow
