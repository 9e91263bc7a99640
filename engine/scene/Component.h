#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/scene/Ref.h"
#include "engine/scene/Routine.h"
#include "engine/scene/SceneFwd.h"

namespace meadow {

struct Collision;
class Collider2D;

// A behaviour attached to a game object. The engine calls the hooks below; a component
// overrides the ones it needs, and only components that override a per-frame hook are
// visited for it.
class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    GameObject& gameObject() const { return *_gameObject; }
    Transform& transform() const;
    Scene& scene() const;

    bool enabled() const { return _enabled; }
    // Enabling or disabling an awake component raises OnEnable / OnDisable.
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const;

    // The first live component of type T on this object. Where it is called, GameObject.h is
    // included (the object is only named here, so this header stays light).
    template <class T, class Owner = GameObject>
    T* GetComponent() const {
        return static_cast<const Owner*>(_gameObject)->template GetComponent<T>();
    }

    // --- Hooks -----------------------------------------------------------------------
    // Awake: the object has just become active in the hierarchy for the first time; the
    // other components of the object exist and their scene-set fields are wired, but they
    // may not be awake yet.
    virtual void Awake() {}
    // OnEnable: after Awake, and whenever the component or its object becomes active again.
    virtual void OnEnable() {}
    // Start: once, before the first FixedUpdate or Update of this component; every
    // component created in the same frame is awake by now.
    virtual void Start() {}
    // FixedUpdate: once per physics step (0, 1 or several per frame); Time::deltaTime()
    // is the fixed step here.
    virtual void FixedUpdate() {}
    virtual void Update() {}
    // LateUpdate: after every Update, routine, timed call, tween and agent move of the frame.
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    // OnDestroy: the object is going away at the end of this frame; only components that
    // were awake get it.
    virtual void OnDestroy() {}
    // OnCollisionEnter: the first contact of a new pair, on both bodies' components.
    virtual void OnCollisionEnter(const Collision& collision) { (void)collision; }
    // OnTriggerEnter2D / OnTriggerExit2D: after a 2D physics step in which a trigger and another
    // 2D collider began or stopped overlapping, on the components of both sides (the
    // collider's object, and its body's object when that is another one). A side that was
    // switched off or destroyed meanwhile still ends the overlap on the other side.
    virtual void OnTriggerEnter2D(Collider2D& other) { (void)other; }
    virtual void OnTriggerExit2D(Collider2D& other) { (void)other; }
    // OnApplicationQuit: the application is closing; the scene is still intact.
    virtual void OnApplicationQuit() {}

    // --- Routines --------------------------------------------------------------------
    // The first step runs inside this call. Refused (with no routine started) while the
    // object is inactive.
    RoutineId StartRoutine(Routine routine);
    void StopRoutine(RoutineId id);
    // Ends every routine of this component at its current wait; the remaining steps never run.
    void StopAllRoutines();

    // --- Timed calls by name -----------------------------------------------------------
    // Registers an operation once (usually in the constructor or Awake).
    void RegisterInvokable(std::string name, std::function<void()> operation);
    void Invoke(std::string_view name, float delay);
    void InvokeRepeating(std::string_view name, float delay, float rate);
    // Calls it once this frame is drawn, just before the frame's destroyed objects go: what
    // it takes out of play is still seen in this frame, as a destroyed object would be.
    void InvokeAtEndOfFrame(std::string_view name);
    void CancelInvoke();
    void CancelInvoke(std::string_view name);
    bool IsInvoking() const;
    bool IsInvoking(std::string_view name) const;

    // Engine side.
    void CallInvokable(int index);
    bool awake() const { return _awake; }
    bool started() const { return _started; }

private:
    friend class GameObject;
    friend class Scene;
    int FindInvokable(std::string_view name) const;

    GameObject* _gameObject = nullptr;
    bool _enabled = true;
    bool _awake = false;
    bool _started = false;
    bool _enabledCalled = false;  // OnEnable raised and not yet matched by OnDisable
    bool _destroying = false;
    bool _startQueued = false;
    std::uint8_t _hooks = 0;
    // Where this component sits in each of the scene's lists (all components, the three
    // per-frame hooks, the pending starts), so forgetting it costs the same in any scene.
    std::uint32_t _slots[5] = {};
    std::vector<std::pair<std::string, std::function<void()>>> _invokables;
};

} // namespace meadow
