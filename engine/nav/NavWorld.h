#pragma once
#include <memory>

#include "engine/core/Math.h"
#include "engine/scene/SceneSystem.h"

namespace meadow {

class NavMeshAgent;
class NavMeshSurface;
struct NavBuildJob;

// What the mesh holds after the last build or update.
struct NavBuildStats {
    int tiles = 0;
    int polygons = 0;
    float milliseconds = 0.f;      // building the tiles of the last build (on the worker for an update)
    float swapMilliseconds = 0.f;  // putting the last update's tiles into the mesh, on the main thread
    float planMilliseconds = 0.f;  // the last update's main-thread share before the worker: what changed
    int tilesBuilt = 0;            // tiles the last build or update made
    int builds = 0;                // builds and updates put in so far
    Aabb bounds;                   // of the walkable polygons
};

// The scene's navigation: the mesh the surfaces build, the queries on it and the crowd every
// enabled NavMeshAgent walks in. Reached with scene.GetSystem<NavWorld>(). Agents move in
// the PreLateUpdate phase, so Update sees where they were and LateUpdate where they are now.
//
// Destinations are handed to the crowd at most `maxPathRequestsPerFrame` a frame, oldest
// first. Each gets a short search at once (the agent sets off along the partial path); paths
// longer than that go through Detour's path queue, which searches `maxPathIterationsPerFrame`
// polygon steps a frame in all. So sending a whole herd somewhere new costs a few frames of
// latency rather than one long frame; raise the two budgets for a faster answer, lower them
// for flatter frames.
class NavWorld : public SceneSystem {
public:
    explicit NavWorld(Scene& scene);
    ~NavWorld() override;

    // Set by the scene
    // Half size of the box searched for the mesh around an agent that is placed or warped.
    Vec3 placementExtents{1.f, 2.f, 1.f};
    // Half size of the box searched for the mesh around a destination.
    Vec3 destinationExtents{5.f, 5.f, 5.f};
    int maxPathRequestsPerFrame = 32;
    // At least the 100 Detour's crowd runs by itself.
    int maxPathIterationsPerFrame = 1000;

    // Crowd capacity (256). More agents than this make the crowd grow (doubling); setting it
    // remakes the crowd with every agent kept in place. Per-frame cost follows the agents,
    // not the capacity.
    int maxAgents() const;
    void SetMaxAgents(int count);
    // The agent radius the crowd's neighbour grid is sized for (1 m); larger agents still
    // work, a little slower.
    float maxAgentRadius() const;
    void SetMaxAgentRadius(float metres);

    // --- The mesh --------------------------------------------------------------------
    // Builds at once from every active surface with `source`'s settings, carving every
    // active NavMeshObstacleArea, and puts the agents back on the new mesh at their nearest
    // point, destinations kept. False (diagnostic logged, old mesh kept) on failure.
    bool Build(const NavMeshSurface& source);
    // Rebuilds only the tiles whose ground or obstacles changed since the last build, without
    // stopping the game: the tiles are built on a worker thread and put into the mesh at a
    // later navigation step (see updating()). Meanwhile agents walk the old mesh; afterwards
    // they keep their destinations, and paths that crossed no rebuilt tile stay as they were.
    // With no mesh yet, or new settings, it builds at once. Asked again while an update is
    // building, it runs once more from the newest ground when that update is in.
    void BuildChanged(const NavMeshSurface& source);
    // True while an update is building.
    bool updating() const;
    // For runs that must come out the same every time (fixed frame time, a seed): the
    // navigation step after an update was asked for waits for its tiles, so when agents first
    // walk them does not depend on the machine's speed. Process-wide; off by default.
    static void SetWaitForUpdates(bool wait);
    static bool waitForUpdates();
    // Waits for the update being built (and one asked for meanwhile) and puts it in now.
    void FinishUpdate();
    // Drops the mesh; every agent goes off the mesh.
    void Clear();
    bool hasNavMesh() const;
    const NavBuildStats& lastBuild() const;

    // The mesh point nearest `point` within the box of `halfExtents` around it.
    bool SamplePosition(Vec3 point, Vec3 halfExtents, Vec3& onMesh) const;
    // True when `point` stands over the mesh within `verticalTolerance` of its surface.
    bool IsOnNavMesh(Vec3 point, float verticalTolerance = 0.5f) const;

    int agentCount() const;   // enabled agents
    int agentsOnMesh() const;
    int pendingRequests() const;

    void PreLateUpdate(float dt) override;

    // Engine side, for NavMeshAgent.
    void AddAgent(NavMeshAgent& agent);
    void RemoveAgent(NavMeshAgent& agent);
    void QueueDestination(NavMeshAgent& agent);
    void CancelDestination(NavMeshAgent& agent);
    void MoveAgent(NavMeshAgent& agent, Vec3 offset);
    bool WarpAgent(NavMeshAgent& agent, Vec3 position);
    void ApplyParameters(NavMeshAgent& agent);
    bool PathPending(const NavMeshAgent& agent) const;

private:
    struct Impl;
    std::shared_ptr<NavBuildJob> Plan(const NavMeshSurface& source, bool full) const;
    bool Apply(NavBuildJob& job);
    void FinishStats(const NavBuildJob& job);
    void SwapInUpdate();
    std::unique_ptr<Impl> _impl;
};

} // namespace meadow
