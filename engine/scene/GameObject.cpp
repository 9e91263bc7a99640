#include "engine/scene/GameObject.h"

#include "engine/scene/Scene.h"

namespace meadow {

GameObject::GameObject(Scene& scene, std::string name_) : name(std::move(name_)), _scene(&scene), _transform(*this) {}

GameObject::~GameObject() {
    // Components go first, newest first, while the transform still exists.
    while (!_components.empty()) _components.pop_back();
}

void GameObject::SetActive(bool active) {
    if (_activeSelf == active) return;
    _activeSelf = active;
    RefreshActive();
}

void GameObject::SetLayer(int layer) {
    if (layer < 0 || layer > 31) return;
    _layer = layer;
}

void GameObject::SetHeld(bool held) {
    _held = held;
    RefreshActive();
}

bool GameObject::ComputeActiveInHierarchy() const {
    // An object being torn down stays off even if one of its hooks switches it back on.
    if (!_activeSelf || _held || _destroying || _scene->templateHolder()) return false;
    const Transform* p = _transform.parent();
    return p ? p->gameObject()._activeInHierarchy : true;
}

void GameObject::RefreshActive() {
    bool now = ComputeActiveInHierarchy();
    if (now == _activeInHierarchy) return;
    _activeInHierarchy = now;
    if (now)
        ActivateComponents();
    else
        DeactivateComponents();
    // Children may be re-parented by a hook; walk a snapshot. The snapshots of the whole
    // (recursive) walk share one kept stack, so switching a pooled copy or a panel on and off
    // allocates nothing once warm.
    thread_local std::vector<Transform*> snapshots;
    const std::size_t base = snapshots.size();
    snapshots.insert(snapshots.end(), _transform.children().begin(), _transform.children().end());
    const std::size_t end = snapshots.size();
    for (std::size_t i = base; i < end; ++i) {
        Transform* c = snapshots[i];
        if (c->parent() == &_transform) c->gameObject().RefreshActive();
    }
    snapshots.resize(base);
}

void GameObject::ActivateComponents() {
    for (std::size_t i = 0; i < _components.size(); ++i) {
        Component* c = _components[i].get();
        if (!_activeInHierarchy) return;  // a hook turned us off again
        if (c->_destroying) continue;
        if (!c->_awake) {
            c->_awake = true;
            c->Awake();
        }
        if (c->_enabled && !c->_enabledCalled && _activeInHierarchy) {
            c->_enabledCalled = true;
            c->OnEnable();
            if (!c->_started) _scene->QueueStart(c);
        }
    }
}

void GameObject::DeactivateComponents() {
    for (std::size_t i = 0; i < _components.size(); ++i) {
        Component* c = _components[i].get();
        if (c->_enabledCalled) {
            c->_enabledCalled = false;
            c->OnDisable();
        }
        // Routines belong to active objects only.
        _scene->routines().StopAll(c);
    }
}

void GameObject::Attach(std::unique_ptr<Component> c, std::uint8_t hooks) {
    Component* raw = c.get();
    raw->_gameObject = this;
    raw->_hooks = hooks;
    _components.push_back(std::move(c));
    _scene->Register(raw);
    if (_activeInHierarchy) {
        raw->_awake = true;
        raw->Awake();
        if (raw->_enabled && !raw->_enabledCalled && _activeInHierarchy && !raw->_destroying) {
            raw->_enabledCalled = true;
            raw->OnEnable();
            if (!raw->_started) _scene->QueueStart(raw);
        }
    }
}

void GameObject::OnParentChanged(bool) {
    if (_transform.parent())
        _scene->RemoveRoot(this);
    else
        _scene->AddRoot(this);
    RefreshActive();
}

} // namespace meadow
