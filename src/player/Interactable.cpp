/*
 * Polls a box each frame and turns the nearest Interactor in it into enter, stay and exit
 * reactions. CheckForActor compares the search result with _currentInteractor; ActorEnter and
 * ActorExit update that field before raising their events, so listeners already see the new state.
 */
#include "src/player/Interactable.h"

#include <limits>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/scene/GameObject.h"
#include "src/misc/HapticManager.h"
#include "src/player/Interactor.h"

namespace meadow {
namespace {
void SoftTap() {
    if (HapticManager* haptics = HapticManager::instance()) haptics->Soft(false);
}
}  // namespace

void Interactable::Update() { CheckForActor(); }

void Interactable::CheckForActor() {
    BoxCollider* collider = _collider.get();
    if (!collider) return;
    const Aabb b = collider->bounds();
    Interactor* found = nullptr;
    float best = std::numeric_limits<float>::max();
    Physics::OverlapBox(b.center, b.extents, transform().rotation(), _mask, QueryTriggers::Collide, _overlaps);
    for (Collider* c : _overlaps) {
        // Squared distances are enough to rank by nearness and save a square root.
        const float d = (b.center - c->transform().position()).sqrMagnitude();
        Interactor* a = c->GetComponent<Interactor>();
        // Colliders without an Interactor are passed over, and on a tie the first one found is
        // kept.
        if (a && d < best) {
            found = a;
            best = d;
        }
    }
    // A current interactor whose object was destroyed reads as none: it leaves without an exit.
    Interactor* current = _currentInteractor.get();
    // Finding nobody ends the visit and finding the same actor continues it. A different actor
    // enters directly and replaces the current one without an exit.
    if (current && !found)
        ActorExit(current);
    else if (current && found == current)
        ActorStay();
    else if (found)
        ActorEnter(found);
}

void Interactable::ActorEnter(Interactor* actor) {
    SoftTap();
    _currentInteractor = actor;
    onActorEnter.Invoke();
}

void Interactable::ActorStay() { onActorStay.Invoke(); }

void Interactable::ActorExit(Interactor* interactor) {
    (void)interactor;
    SoftTap();
    // Cleared before the event, so that the next actor found counts as entering.
    _currentInteractor = nullptr;
    onActorExit.Invoke();
}

Interactor* Interactable::currentInteractor() const { return _currentInteractor.get(); }

}  // namespace meadow
