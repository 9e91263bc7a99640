#pragma once
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace meadow {

class Collider;

class BoxCollider;
class Interactor;

// A zone in front of a building that notices the nearest Interactor inside its box. It polls
// with a box query every frame rather than waiting for contacts, so a standing shepherd is
// seen as staying. Entering and leaving give a soft vibration. Subclasses extend the three
// reactions and call the base first, so the vibration, the new current interactor and the
// event come before their own work.
class Interactable : public Component {
public:
    // Set by the scene
    Ref<BoxCollider> _collider;
    // Only the shepherd's layer may hold bodies with an Interactor.
    LayerSet _mask;

    GameEvent onActorEnter;
    GameEvent onActorStay;
    GameEvent onActorExit;

    void Update() override;

    virtual void CheckForActor();
    virtual void ActorEnter(Interactor* actor);
    virtual void ActorStay();
    virtual void ActorExit(Interactor* interactor);

    // The interactor inside, or null.
    Interactor* currentInteractor() const;

protected:
    Ref<Interactor> _currentInteractor;

private:
    // The search's answer, kept so the search every frame allocates nothing.
    std::vector<Collider*> _overlaps;
};

}  // namespace meadow
