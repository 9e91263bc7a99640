#pragma once
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Scene.h"

namespace meadow {

class NumberDisplay;

// The load sequence drives three things that are built on top of the game controller: the
// land (the house), the player (the shepherd) and the herd (the sheep manager). Each of those
// classes derives from one of the small interfaces below, so the controller knows only what it
// calls and the scene wires the real objects in.

// Builds the land for the saved level, at once.
class LandBuilder {
public:
    virtual void Init() = 0;

protected:
    ~LandBuilder() = default;
};

// The player character the load switches on; its sheep counter holds the saved herd size.
class HerdOwner {
public:
    virtual NumberDisplay* SheepCounter() const = 0;

protected:
    ~HerdOwner() = default;
};

// Places sheep on the meadow and stores the new herd size.
class HerdSpawner {
public:
    virtual void AddSheep(int quantity, Vec3 position, Vec3 forward, bool spawnDummy) = 0;
    // Sheep already created in this scene, so a second load tops the herd up to its saved
    // size instead of adding the whole herd again.
    virtual int SheepCount() const = 0;

protected:
    ~HerdSpawner() = default;
};

// A reference to a component through one of its interfaces that, like Ref, tests as none once
// the component is destroyed.
template <class I>
class InterfaceRef {
public:
    InterfaceRef() = default;
    InterfaceRef(std::nullptr_t) {}
    template <class C, class = std::enable_if_t<std::is_base_of_v<Component, C> && std::is_convertible_v<C*, I*>>>
    InterfaceRef(C* c) : _component(c), _interface(c) {}

    // The first component on an active object of the scene that implements I, or none.
    static InterfaceRef FirstIn(const Scene& scene) {
        InterfaceRef r;
        if (I* i = scene.FindFirstObjectOfType<I>()) {
            r._component = dynamic_cast<Component*>(i);
            r._interface = i;
        }
        return r;
    }

    I* get() const { return _component ? _interface : nullptr; }
    Component* component() const { return _component.get(); }
    explicit operator bool() const { return get() != nullptr; }
    I* operator->() const { return get(); }

private:
    Ref<Component> _component;
    I* _interface = nullptr;
};

} // namespace meadow
