/*
 * Holds one agent's settings and destination and passes changes on to its NavWorld, which does the
 * moving. Setters store the value first and then notify the world, so they also work while
 * `_world` is null. OnEnable joins the scene's NavWorld; OnDisable and the destructor leave it.
 */
#include "engine/nav/NavMeshAgent.h"

#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/nav/NavWorld.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace meadow {

NavMeshAgent::~NavMeshAgent() {
    // Without this the world would still refer to a destroyed agent.
    if (_world) _world->RemoveAgent(*this);
}

bool NavMeshAgent::Accept(const char* field, float value, float& into) {
    // Infinity is accepted for the angular speed alone, recognised by the address of the field
    // being set. A refused value leaves the field as it was and the world is not told.
    if (std::isnan(value) || value < 0.f || (std::isinf(value) && &into != &_angularSpeed)) {
        // No object name: this may run in AddComponent's init, before the agent is attached.
        Log::Diag(std::string("NavMeshAgent.") + field + ": " + std::to_string(value) +
                  " is not a valid value; kept " + std::to_string(into));
        return false;
    }
    into = value;
    if (_world) _world->ApplyParameters(*this);
    return true;
}

void NavMeshAgent::SetSpeed(float v) { Accept("speed", v, _speed); }
void NavMeshAgent::SetAngularSpeed(float v) { Accept("angularSpeed", v, _angularSpeed); }
void NavMeshAgent::SetAcceleration(float v) { Accept("acceleration", v, _acceleration); }
void NavMeshAgent::SetRadius(float v) { Accept("radius", v, _radius); }
void NavMeshAgent::SetHeight(float v) { Accept("height", v, _height); }
void NavMeshAgent::SetStoppingDistance(float v) { Accept("stoppingDistance", v, _stoppingDistance); }

void NavMeshAgent::SetAvoidance(Avoidance quality) {
    _avoidance = quality;
    if (_world) _world->ApplyParameters(*this);
}

void NavMeshAgent::SetStopped(bool stopped) {
    _stopped = stopped;
    if (_world) _world->ApplyParameters(*this);
}

bool NavMeshAgent::SetDestination(Vec3 target) {
    // Off the mesh the request is refused before anything is stored, so an earlier destination
    // survives.
    if (!_world || _crowdIndex < 0) return false;
    _destination = target;
    _hasDestination = true;
    _world->QueueDestination(*this);
    return true;
}

void NavMeshAgent::ResetPath() {
    // Cleared even without a world, so hasPath() and remainingDistance() report no path at once.
    _hasDestination = false;
    if (_world) _world->CancelDestination(*this);
}

bool NavMeshAgent::pathPending() const { return _world && _hasDestination && _world->PathPending(*this); }

void NavMeshAgent::Move(Vec3 offset) {
    if (_world) _world->MoveAgent(*this, offset);
}

bool NavMeshAgent::Warp(Vec3 position) { return _world && _world->WarpAgent(*this, position); }

void NavMeshAgent::OnEnable() { scene().GetSystem<NavWorld>().AddAgent(*this); }

void NavMeshAgent::OnDisable() {
    if (_world) _world->RemoveAgent(*this);
}

} // namespace meadow
