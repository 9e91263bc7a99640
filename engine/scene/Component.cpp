/*
 * Turns a component's enabled flag into its Awake, OnEnable and OnDisable hooks, and hands its
 * routines and timed calls to the scene it belongs to. Operations are registered under a name, but
 * the scene's scheduler receives only the component and an index. CallInvokable later turns that
 * index back into the function. An operation therefore has to be registered before it is invoked,
 * and its index has to stay the same afterwards.
 */
#include "engine/scene/Component.h"

#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace meadow {

Component::~Component() = default;

Transform& Component::transform() const { return _gameObject->transform(); }
Scene& Component::scene() const { return _gameObject->scene(); }

bool Component::isActiveAndEnabled() const {
    return _enabled && !_destroying && _gameObject && _gameObject->activeInHierarchy();
}

void Component::SetEnabled(bool enabled) {
    if (_enabled == enabled) return;
    // The flag is stored even when the object is inactive or being destroyed; only the hooks are
    // skipped then.
    _enabled = enabled;
    if (!_gameObject || !_gameObject->activeInHierarchy() || _destroying) return;
    if (enabled) {
        if (!_awake) {
            // Set before the hook runs, so a SetEnabled call made inside Awake cannot run Awake
            // again.
            _awake = true;
            Awake();
        }
        // Awake may have changed the state. If it disables and re-enables this component, the
        // inner call has already raised OnEnable, and _enabledCalled stops a second one here.
        if (_enabled && !_enabledCalled && _gameObject->activeInHierarchy()) {
            _enabledCalled = true;
            OnEnable();
            if (!_started) scene().QueueStart(this);
        }
    } else if (_enabledCalled) {
        // OnDisable only answers an earlier OnEnable, so a component disabled during its own Awake
        // gets neither.
        _enabledCalled = false;
        OnDisable();
    }
}

RoutineId Component::StartRoutine(Routine routine) {
    if (!_gameObject) return {};
    if (!_gameObject->activeInHierarchy() || _destroying) {
        Log::Diag("a routine was not started because '" + _gameObject->name + "' is inactive");
        return {};
    }
    return scene().routines().Start(this, std::move(routine));
}

void Component::StopRoutine(RoutineId id) { scene().routines().Stop(id); }
void Component::StopAllRoutines() { scene().routines().StopAll(this); }

void Component::RegisterInvokable(std::string name, std::function<void()> operation) {
    int i = FindInvokable(name);
    if (i >= 0) {
        // Replaced in place: calls already scheduled hold this index and will run the new
        // operation.
        _invokables[static_cast<std::size_t>(i)].second = std::move(operation);
        return;
    }
    _invokables.emplace_back(std::move(name), std::move(operation));
}

int Component::FindInvokable(std::string_view name) const {
    for (std::size_t i = 0; i < _invokables.size(); ++i)
        if (_invokables[i].first == name) return static_cast<int>(i);
    return -1;
}

void Component::Invoke(std::string_view name, float delay) {
    int i = FindInvokable(name);
    if (i < 0) {
        Log::Diag("no operation named '" + std::string(name) + "' to invoke on '" + _gameObject->name + "'");
        return;
    }
    scene().invokes().Schedule(this, i, delay, -1.0);
}

void Component::InvokeRepeating(std::string_view name, float delay, float rate) {
    int i = FindInvokable(name);
    if (i < 0) {
        Log::Diag("no operation named '" + std::string(name) + "' to invoke on '" + _gameObject->name + "'");
        return;
    }
    // Invoke passes -1.0 where the rate goes here, so a repeating call must be positive to stay
    // distinct from a single one.
    if (rate <= 0.f) {
        Log::Diag("InvokeRepeating of '" + std::string(name) + "' needs a positive rate");
        return;
    }
    scene().invokes().Schedule(this, i, delay, rate);
}

void Component::InvokeAtEndOfFrame(std::string_view name) {
    int i = FindInvokable(name);
    if (i < 0) {
        Log::Diag("no operation named '" + std::string(name) + "' to invoke on '" + _gameObject->name + "'");
        return;
    }
    scene().invokes().ScheduleAtEndOfFrame(this, i);
}

void Component::CancelInvoke() { scene().invokes().Cancel(this); }
void Component::CancelInvoke(std::string_view name) {
    int i = FindInvokable(name);
    if (i >= 0) scene().invokes().Cancel(this, i);
}
bool Component::IsInvoking() const { return scene().invokes().IsPending(this); }
bool Component::IsInvoking(std::string_view name) const {
    int i = FindInvokable(name);
    return i >= 0 && scene().invokes().IsPending(this, i);
}

void Component::CallInvokable(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= _invokables.size()) return;
    // Runs a copy, because the operation may register others, which can move the vector's
    // elements, or replace itself while running.
    auto fn = _invokables[static_cast<std::size_t>(index)].second;
    if (fn) fn();
}

} // namespace meadow
