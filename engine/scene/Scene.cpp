/*
 * Owns a tree of game objects and drives their components and the scene's systems through the
 * stages of a frame. GameObject::Attach registers each component in flat lists, which the Run
 * methods walk by index to call hooks; an entry goes null when its component is destroyed, and
 * RunEndOfFrame closes the holes. Destroy only queues, and that same stage empties the queues,
 * whereas DestroyImmediate and the destructor take a tree down on the spot. Start hooks are
 * drained ahead of the FixedUpdate and Update hooks, and RunHook passes over a component that has
 * not started.
 */
#include "engine/scene/Scene.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Prefab.h"
#include "engine/time/Time.h"

namespace meadow {

namespace {
// Not owned. The first scene built while this is null takes it, and a scene gives it up in its
// destructor.
Scene* g_active = nullptr;
}

LayerSettings::LayerSettings() {
    names[0] = "Default";
    names[1] = "TransparentFX";
    names[2] = "Ignore Raycast";
    names[4] = "Water";
    names[5] = "UI";
    // One row of 32 bits per layer; with every bit set, each pair of layers collides until
    // SetLayerCollision clears it.
    collides.fill(0xffffffffu);
}

Scene::Scene(std::string name) : _name(std::move(name)) {
    _components.reserve(256);
    if (!g_active) g_active = this;
}

bool Scene::Findable(const Component* c, bool includeInactive) {
    return c && !c->_destroying && (includeInactive || c->gameObject().activeInHierarchy());
}

Scene::~Scene() {
    _tearingDown = true;
    // Every routine and timed call goes at once, while their components still stand, rather
    // than a search of all of them for each component taken apart.
    _routines.Clear();
    _invokes.Clear();
    // Objects first, so their OnDisable / OnDestroy can still reach the systems.
    while (!_roots.empty()) DestroyNow(_roots.back());
    // OnDisable and OnDestroy hooks run by the loop above may have started routines or timed
    // calls, so both are emptied again before the systems go.
    _routines.Clear();
    _invokes.Clear();
    // Newest systems first: later systems may lean on earlier ones.
    while (!_systems.empty()) _systems.pop_back();
    if (g_active == this) g_active = nullptr;
}

Scene* Scene::active() { return g_active; }
void Scene::SetActive(Scene* scene) { g_active = scene; }

// The object joins the roots even when a parent is given; GameObject::OnParentChanged takes a
// parented object off that list. The held flag is set before SetParent, so that joining an active
// parent cannot wake a held object.
GameObject* Scene::NewObject(std::string name, Transform* parent, bool held) {
    auto owned = std::make_unique<GameObject>(*this, std::move(name));
    GameObject* go = owned.get();
    go->_slot = _objects.size();
    go->_held = held;
    _objects.push_back(std::move(owned));
    _roots.push_back(go);
    if (parent) go->transform().SetParent(parent, false);
    return go;
}

GameObject* Scene::CreateObject(std::string name, Transform* parent) {
    GameObject* go = NewObject(std::move(name), parent, false);
    // An object without a parent has had nothing to switch it on yet. If parenting already did,
    // this finds no change and returns.
    go->RefreshActive();
    return go;
}

// Holding the root keeps it and the children built under it inactive, so Attach runs no Awake
// while the recipe works. SetHeld(false) then wakes the finished tree in one walk, and hooks can
// rely on siblings and children being there.
GameObject* Scene::Instantiate(const Prefab& prefab, Transform* parent) {
    GameObject* go = NewObject(prefab.name(), parent, true);
    prefab.BuildInto(*go);
    go->SetHeld(false);
    return go;
}

GameObject* Scene::Instantiate(const Prefab& prefab, Vec3 position, Quat rotation, Transform* parent) {
    GameObject* go = NewObject(prefab.name(), parent, true);
    prefab.BuildInto(*go);
    // The recipe may have moved its root; the placement given here wins.
    go->transform().SetPositionAndRotation(position, rotation);
    // Released only after the placement, so Awake and OnEnable already see the final position.
    go->SetHeld(false);
    return go;
}

void Scene::AddRoot(GameObject* go) {
    if (std::find(_roots.begin(), _roots.end(), go) == _roots.end()) _roots.push_back(go);
}
void Scene::RemoveRoot(GameObject* go) {
    // The newest root is the one most often taken off (teardown goes from the back).
    if (!_roots.empty() && _roots.back() == go) {
        _roots.pop_back();
        return;
    }
    std::erase(_roots, go);
}

// With duplicate names the first in _objects wins, which need not be the oldest: DestroyNow moves
// the last object into a freed slot.
GameObject* Scene::Find(std::string_view name) const {
    for (auto& o : _objects)
        if (o->name == name && o->activeInHierarchy() && !o->_destroying) return o.get();
    return nullptr;
}

void Scene::Destroy(GameObject* object, float delay) {
    if (!object || object->_destroying) return;
    if (delay > 0.f) {
        _delayedDestroy.push_back({Ref<GameObject>(object), Time::timeAsDouble() + delay});
        return;
    }
    // _destroying is not set until DestroyNow, so the same object can be queued twice;
    // RunEndOfFrame checks the flag again.
    _destroyQueue.emplace_back(object);
}

void Scene::Destroy(Component* component) {
    if (!component || component->_destroying) return;
    _destroyComponentQueue.emplace_back(component);
}

// The hooks run and the object is freed before this returns, so the caller's pointer is dead
// afterwards.
void Scene::DestroyImmediate(GameObject* object) {
    if (!object || object->_destroying) return;
    DestroyNow(object);
}

void Scene::DestroyNow(GameObject* root) {
    // Collect the subtree, parents before children, on a kept stack: a hook below may destroy
    // another tree at once, which stacks its own above this one and takes it off again.
    const std::size_t base = _subtrees.size();
    _subtrees.push_back(root);
    // The list grows while it is walked, hence the index and the size read anew each time. A root
    // R with children A and B, and C under A, gives R, A, B, C; the freeing loop below runs C, B,
    // A, R.
    for (std::size_t i = base; i < _subtrees.size(); ++i)
        for (Transform* c : _subtrees[i]->transform().children()) _subtrees.push_back(&c->gameObject());
    const std::size_t end = _subtrees.size();

    for (std::size_t i = base; i < end; ++i) {
        GameObject* go = _subtrees[i];
        if (go->_destroying) continue;
        go->_destroying = true;
        bool wasActive = go->_activeInHierarchy;
        // Cleared before the hooks run: with _destroying also set, a SetActive(true) from a hook
        // computes inactive, sees no change and wakes nothing.
        go->_activeInHierarchy = false;
        for (auto& c : go->_components) {
            Component* comp = c.get();
            if (wasActive && comp->_enabledCalled) {
                comp->_enabledCalled = false;
                comp->OnDisable();
            }
        }
        // A second pass, so every component of this object has had its OnDisable before the first
        // OnDestroy. One that never woke gets no OnDestroy.
        for (auto& c : go->_components) {
            Component* comp = c.get();
            if (comp->_awake) comp->OnDestroy();
            comp->_destroying = true;
            // Comes after OnDestroy so that routines and timed calls started by that hook are
            // dropped too.
            _routines.StopAll(comp);
            _invokes.Cancel(comp);
            ForgetComponent(comp);
        }
    }
    root->transform().SetParent(nullptr, true);
    // Losing its parent can put the object on the root list through OnParentChanged, so it is
    // taken off after the detach, not before.
    RemoveRoot(root);
    // Children first, so no transform outlives its parent's bookkeeping.
    for (std::size_t i = end; i-- > base;) {
        GameObject* go = _subtrees[i];
        std::size_t slot = go->_slot;
        if (slot < _objects.size() && _objects[slot].get() == go) {
            // Out of the list before it dies, and the last object fills the gap: with five objects
            // and slot 1 dying, the one in slot 4 moves to 1 and its _slot is updated. Removal
            // costs the same however many objects there are.
            std::unique_ptr<GameObject> dying = std::move(_objects[slot]);
            if (slot + 1 != _objects.size()) {
                _objects[slot] = std::move(_objects.back());
                _objects[slot]->_slot = slot;
            }
            _objects.pop_back();
            // The subtree's root is off the list already, and a child still has its parent
            // here, unless a hook above set it loose.
            if (go != root && !go->transform().parent()) RemoveRoot(go);
            dying.reset();
        }
    }
    _subtrees.resize(base);
}

void Scene::DestroyComponentNow(Component* c) {
    if (c->_destroying) return;
    if (c->_enabledCalled) {
        c->_enabledCalled = false;
        c->OnDisable();
    }
    if (c->_awake) c->OnDestroy();
    c->_destroying = true;
    _routines.StopAll(c);
    _invokes.Cancel(c);
    ForgetComponent(c);
    auto& list = c->_gameObject->_components;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == c) {
            // Erasing the owning pointer deletes the component; c must not be used after this.
            list.erase(it);
            break;
        }
}

void Scene::Enlist(std::vector<Component*>& list, Component* c, ListSlot slot) {
    c->_slots[slot] = static_cast<std::uint32_t>(list.size());
    list.push_back(c);
}

// Leaves a null instead of erasing, so a loop walking the list by index neither skips nor repeats
// an entry. The comparison keeps an outdated index from blanking another component.
void Scene::Delist(std::vector<Component*>& list, Component* c, ListSlot slot) {
    const std::size_t at = c->_slots[slot];
    if (at < list.size() && list[at] == c) list[at] = nullptr;
}

// Keeps the order and renumbers: [A, null, B, null, C] becomes [A, B, C], with B's slot going from
// 2 to 1 and C's from 4 to 2. It must not run during a RunHook pass, which counts up to a size
// taken beforehand.
void Scene::Compact(std::vector<Component*>& list, ListSlot slot) {
    std::size_t kept = 0;
    for (Component* c : list) {
        if (!c) continue;
        c->_slots[slot] = static_cast<std::uint32_t>(kept);
        list[kept++] = c;
    }
    list.resize(kept);
}

void Scene::Register(Component* c) {
    Enlist(_components, c, kAll);
    // The bits come from detail::HookMask, so a component that overrides none of the three hooks
    // costs nothing in the per-frame walks.
    if (c->_hooks & kHookFixedUpdate) Enlist(_fixedUpdaters, c, kFixed);
    if (c->_hooks & kHookUpdate) Enlist(_updaters, c, kUpdate);
    if (c->_hooks & kHookLateUpdate) Enlist(_lateUpdaters, c, kLate);
}

void Scene::QueueStart(Component* c) {
    // Switching off and on again before Start has run must not queue the component twice.
    if (c->_startQueued) return;
    c->_startQueued = true;
    Enlist(_pendingStart, c, kStart);
}

void Scene::ForgetComponent(Component* c) {
    // Each list remembers where the component is: a scene taken apart forgets each of its
    // components in constant time, not by scanning every list.
    Delist(_components, c, kAll);
    if (c->_hooks & kHookFixedUpdate) Delist(_fixedUpdaters, c, kFixed);
    if (c->_hooks & kHookUpdate) Delist(_updaters, c, kUpdate);
    if (c->_hooks & kHookLateUpdate) Delist(_lateUpdaters, c, kLate);
    if (c->_startQueued) Delist(_pendingStart, c, kStart);
    _listsDirty = true;
}

void Scene::CompactLists() {
    if (!_listsDirty) return;
    Compact(_components, kAll);
    Compact(_fixedUpdaters, kFixed);
    Compact(_updaters, kUpdate);
    Compact(_lateUpdaters, kLate);
    Compact(_pendingStart, kStart);
    _listsDirty = false;
}

int Scene::NameToLayer(std::string_view name) const {
    for (int i = 0; i < 32; ++i)
        if (!_layers.names[static_cast<std::size_t>(i)].empty() && _layers.names[static_cast<std::size_t>(i)] == name)
            return i;
    return -1;
}

const std::string& Scene::LayerToName(int layer) const {
    // Static because a reference is returned and has to outlive the call.
    static const std::string none;
    if (layer < 0 || layer > 31) return none;
    return _layers.names[static_cast<std::size_t>(layer)];
}

void Scene::SetLayerName(int layer, std::string name) {
    if (layer < 0 || layer > 31) return;
    _layers.names[static_cast<std::size_t>(layer)] = std::move(name);
}

LayerSet Scene::GetMask(std::initializer_list<std::string_view> names) const {
    LayerSet s;
    for (auto n : names) {
        int l = NameToLayer(n);
        // Unknown names give -1 and are left out of the mask.
        if (l >= 0) s = s | LayerSet::Of(l);
    }
    return s;
}

void Scene::SetLayerCollision(int a, int b, bool collide) {
    if (a < 0 || a > 31 || b < 0 || b > 31) return;
    auto ua = static_cast<std::size_t>(a), ub = static_cast<std::size_t>(b);
    if (collide) {
        // Both rows are written to keep the table symmetric, which lets LayersCollide read just
        // one. Switching off 4 against 5 clears bit 5 in row 4 and bit 4 in row 5.
        _layers.collides[ua] |= 1u << b;
        _layers.collides[ub] |= 1u << a;
    } else {
        _layers.collides[ua] &= ~(1u << b);
        _layers.collides[ub] &= ~(1u << a);
    }
}

bool Scene::LayersCollide(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return (_layers.collides[static_cast<std::size_t>(a)] >> b) & 1u;
}

void Scene::AddSystem(std::type_index type, std::unique_ptr<SceneSystem> system) {
    int order = system->order();
    // Finds the first system with a higher order, so equal orders keep the sequence they were
    // added in: adding 10 to 0, 10, 20 puts it at index 2.
    auto it = std::find_if(_systems.begin(), _systems.end(),
                           [order](const SystemEntry& e) { return e.system->order() > order; });
    _systems.insert(it, SystemEntry{type, std::move(system)});
}

void Scene::RunPendingStarts() {
    // Starts may create components that also want starting: drain until quiet.
    if (_pendingStart.empty()) return;
    for (std::size_t i = 0; i < _pendingStart.size(); ++i) {
        Component* c = _pendingStart[i];
        if (!c) continue;
        // Cleared before the checks below: a component that is inactive now loses its place here,
        // and its next OnEnable can queue it again.
        c->_startQueued = false;
        if (c->_started || !c->isActiveAndEnabled()) continue;
        // Set before the call, so a Start that switches its own object off and on does not queue a
        // second Start.
        c->_started = true;
        c->Start();
    }
    _pendingStart.clear();
}

void Scene::RunHook(std::vector<Component*>& list, void (Component::*hook)()) {
    // The size is fixed up front, so components added by a hook wait for the next pass.
    const std::size_t n = list.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        if (!c || !c->_started || !c->isActiveAndEnabled()) continue;
        (c->*hook)();
    }
}

void Scene::RunFixedStep(float dt) {
    Time::BeginFixedStep();
    RunPendingStarts();
    RunHook(_fixedUpdaters, &Component::FixedUpdate);
    for (std::size_t i = 0; i < _systems.size(); ++i) _systems[i].system->FixedStep(dt);
    Time::EndFixedStep();
}

void Scene::RunUpdate() {
    RunPendingStarts();
    RunHook(_updaters, &Component::Update);
}

void Scene::RunPostUpdate() {
    _routines.Tick();
    _invokes.Tick();
    if (!_delayedDestroy.empty()) {
        const double now = Time::timeAsDouble();
        // Due objects move to the ordinary queue and go at the end of this same frame. The small
        // slack absorbs rounding: one due at 2.0 is taken at 1.9999995.
        for (auto& d : _delayedDestroy)
            if (d.object && d.due <= now + 1e-6) {
                _destroyQueue.push_back(d.object);
                d.object = nullptr;
            }
        std::erase_if(_delayedDestroy, [](const Delayed& d) { return !d.object; });
    }
    const float dt = Time::deltaTime();
    for (std::size_t i = 0; i < _systems.size(); ++i) _systems[i].system->PostUpdate(dt);
}

void Scene::RunPreLateUpdate() {
    const float dt = Time::deltaTime();
    for (std::size_t i = 0; i < _systems.size(); ++i) _systems[i].system->PreLateUpdate(dt);
}

void Scene::RunLateUpdate() { RunHook(_lateUpdaters, &Component::LateUpdate); }

void Scene::RunRender() {
    for (std::size_t i = 0; i < _systems.size(); ++i) _systems[i].system->Render();
}

void Scene::RunEndOfFrame() {
    _invokes.TickEndOfFrame();
    // OnDestroy may queue more destruction; keep going until the queues are empty.
    // Each queue trades places with an empty kept list, so both keep their room frame to frame.
    while (!_destroyQueue.empty() || !_destroyComponentQueue.empty()) {
        // Swapped out before the walk, so a hook that queues more destruction appends to the other
        // list, and the outer loop picks it up on its next round.
        _destroyingComponents.swap(_destroyComponentQueue);
        for (auto& c : _destroyingComponents)
            if (c) DestroyComponentNow(c.get());
        _destroyingComponents.clear();
        _destroyingObjects.swap(_destroyQueue);
        for (auto& o : _destroyingObjects)
            if (o && !o->_destroying) DestroyNow(o.get());
        _destroyingObjects.clear();
    }
    CompactLists();
    for (std::size_t i = 0; i < _systems.size(); ++i) _systems[i].system->EndFrame();
}

void Scene::RunApplicationQuit() {
    const std::size_t n = _components.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = _components[i];
        if (c && c->_awake && !c->_destroying) c->OnApplicationQuit();
    }
}

} // namespace meadow
