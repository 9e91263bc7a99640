#pragma once
#include <cstdint>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace meadow {

class NavWorld;

// A walker on the scene's navigation mesh, one agent of the NavWorld's crowd. Agents steer
// along their paths, avoid each other by their radii and slide along the mesh edges; they
// move once per frame after Update and before LateUpdate, and the object's transform then
// follows the agent: its position is the agent's, and it turns to face the agent's velocity
// at `angularSpeed`.
//
// While enabled the agent stands on the mesh if there is mesh within
// NavWorld::placementExtents of its object; otherwise it is off the mesh (isOnNavMesh() is
// false), nothing moves it and it joins the mesh when a build puts ground under it.
// Moving the transform by hand warps the agent there at the next navigation step.
// Disabling the agent drops its path.
//
// An agent without a destination (the shepherd, driven by Move) never steers by itself:
// the others steer round it, and only an agent overlapping it pushes it. Move does not turn
// the transform; whoever calls it sets the facing.
class NavMeshAgent : public Component {
public:
    // How hard an agent works to avoid the others; None leaves only the push apart when two
    // overlap. Higher levels try more velocities per frame.
    enum class Avoidance : std::uint8_t { None, Low, Medium, Good, High };

    NavMeshAgent() = default;
    ~NavMeshAgent() override;

    // --- Settings: every change acts at once. Negative or non-finite values are refused
    // with a diagnostic naming the field.
    float speed() const { return _speed; }  // top speed, m/s (3.5)
    void SetSpeed(float metresPerSecond);
    // Degrees per second the transform turns towards the motion (360); infinity turns at once.
    float angularSpeed() const { return _angularSpeed; }
    void SetAngularSpeed(float degreesPerSecond);
    float acceleration() const { return _acceleration; }  // m/s² (8), also used to brake
    void SetAcceleration(float metresPerSecondSquared);
    float radius() const { return _radius; }  // m (0.5)
    void SetRadius(float metres);
    float height() const { return _height; }  // m (2)
    void SetHeight(float metres);
    // The agent stops once its remaining path is this short (0: at the destination itself,
    // within 5 cm). It brakes at `acceleration` so as to come to rest there.
    float stoppingDistance() const { return _stoppingDistance; }
    void SetStoppingDistance(float metres);
    Avoidance avoidance() const { return _avoidance; }
    void SetAvoidance(Avoidance quality);

    // Set by the scene
    // Turn the transform to face the motion.
    bool updateRotation = true;

    // --- Paths -------------------------------------------------------------------------
    // Walks to the mesh point nearest `target` (within NavWorld::destinationExtents),
    // around obstacles; an unreachable one leads to the nearest reachable point. False when
    // the agent is off the mesh. Paths are found over the next frames (NavWorld spreads the
    // requests); the agent keeps walking its previous path meanwhile.
    bool SetDestination(Vec3 target);
    // Stops following the path; the agent brakes to a halt.
    void ResetPath();
    // The destination asked for last.
    Vec3 destination() const { return _destination; }
    // True from SetDestination until the agent stops within stoppingDistance or the path is reset.
    bool hasPath() const { return _hasDestination; }
    // True while the full path is still being searched.
    bool pathPending() const;
    // Length left along the path, measured over the ground (x and z); 0 without a path.
    float remainingDistance() const { return _hasDestination ? _remaining : 0.f; }
    // A stopped agent keeps its path but brakes to a halt until released.
    bool isStopped() const { return _stopped; }
    void SetStopped(bool stopped);

    // --- Position ------------------------------------------------------------------------
    // Moves by `offset` at once, sliding along the surface; it never leaves the mesh (a move
    // into an edge ends on the edge). Off the mesh it does nothing.
    void Move(Vec3 offset);
    // Puts the agent at the mesh point nearest `position` (within placementExtents), keeping
    // its destination. False, and nothing moves, when there is no mesh there.
    bool Warp(Vec3 position);
    bool isOnNavMesh() const { return _crowdIndex >= 0; }
    // World velocity of the last navigation step (steering plus this frame's Move), m/s.
    Vec3 velocity() const { return _velocity; }

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class NavWorld;
    bool Accept(const char* field, float value, float& into);

    float _speed = 3.5f;
    float _angularSpeed = 360.f;
    float _acceleration = 8.f;
    float _radius = 0.5f;
    float _height = 2.f;
    float _stoppingDistance = 0.f;
    Avoidance _avoidance = Avoidance::Medium;
    bool _stopped = false;

    // Kept by the NavWorld.
    NavWorld* _world = nullptr;
    int _slot = -1;        // index in the world's agent list
    int _crowdIndex = -1;  // Detour's index, -1 off the mesh
    bool _hasDestination = false;
    bool _queued = false;  // waiting in the world's request queue
    bool _wasOnMesh = false;  // stood on the mesh a rebuild replaced
    Vec3 _destination;
    float _remaining = 0.f;
    float _appliedSpeed = -1.f;  // top speed the crowd was last given (brakes lower it)
    Vec3 _velocity;
    Vec3 _moved;         // Move offsets since the last step
    Vec3 _lastPosition;  // where the world last put the transform
};

} // namespace meadow
