#include "engine/nav/NavWorld.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourPathQueue.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <future>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/Log.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshBuilder.h"
#include "engine/nav/NavMeshObstacleArea.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"

namespace meadow {

namespace {
// A browser without threads builds the ground's tiles inside the frame that asks for them.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kBackgroundBuilds = false;
#else
constexpr bool kBackgroundBuilds = true;
#endif
} // namespace

namespace {
// Shared by every NavWorld in the process. While set, PreLateUpdate blocks until the running
// update is in, so the frame in which new tiles appear doesn't depend on how fast the worker is.
bool g_waitForUpdates = false;
} // namespace

namespace {

// An agent counts as arrived this close to its destination even with no stopping distance:
// Detour's own slow-down near the goal only ever approaches it.
constexpr float kArriveSlack = 0.05f;
// Braking never drops below this while short of the stopping point, so the agent gets there.
constexpr float kCreepSpeed = 0.5f;
// Share of the acceleration an arriving agent plans to brake with.
constexpr float kBrakeShare = 0.75f;
// Below this speed an agent keeps its facing.
constexpr float kTurnMinSpeed = 0.05f;
// A single Move is cut into steps of this length so a long one slides as far as it should.
constexpr float kMoveStep = 1.f;
// Search node pool of the query made in Apply; Detour's crowd allocates a query of its own.
constexpr int kQueryNodes = 2048;
// Path search steps Detour's crowd spends on its queue in every update (fixed in Detour).
constexpr int kCrowdQueueIterations = 100;

// Height is ignored, so a small vertical gap between an agent and its goal can't keep it from
// arriving.
float Dist2D(const float* a, const float* b) {
    const float dx = b[0] - a[0], dz = b[2] - a[2];
    return std::sqrt(dx * dx + dz * dz);
}

Vec3 ToVec(const float* p) { return {p[0], p[1], p[2]}; }

// True from the moment a target is requested until the crowd has a path or gives up; a valid,
// failed or absent target isn't pending.
bool Pending(const dtCrowdAgent* ag) {
    return ag->targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
           ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

// Path length left over the corners Detour keeps, then straight on to the corridor's end.
float Remaining(const dtCrowdAgent* ag) {
    float d = 0.f;
    const float* prev = ag->npos;
    for (int i = 0; i < ag->ncorners; ++i) {
        d += Dist2D(prev, &ag->cornerVerts[i * 3]);
        prev = &ag->cornerVerts[i * 3];
    }
    // The test for no corners comes first, as it guards the index of the last one. Without the end
    // flag the kept corners stop short of the goal, so the last leg is a straight line and the sum
    // can come out shorter than the real path.
    if (ag->ncorners == 0 || !(ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END))
        d += Dist2D(prev, ag->corridor.getTarget());
    return d;
}

// x goes in the upper half and z in the lower. The cast to 32 unsigned bits stops a negative z
// from spreading its sign over x: (1, -1) packs to 0x00000001ffffffff. Plan unpacks with signed
// 32-bit casts to get negative tiles back.
std::uint64_t PackKey(NavTileKey k) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.x)) << 32) | static_cast<std::uint32_t>(k.z);
}

// Compares the floats exactly: the smallest difference makes Plan drop the old grid and build
// every tile.
bool SameSettings(const NavBuildSettings& a, const NavBuildSettings& b) {
    return a.cellSize == b.cellSize && a.cellHeight == b.cellHeight && a.agentRadius == b.agentRadius &&
           a.agentHeight == b.agentHeight && a.agentMaxClimb == b.agentMaxClimb && a.agentMaxSlope == b.agentMaxSlope &&
           a.tileSize == b.tileSize;
}

// The smallest b for which 1 << b is at least n, with n raised to 1 first: 80 rounds up to 128 and
// gives 7.
int Bits(int n) { return static_cast<int>(dtIlog2(dtNextPow2(static_cast<unsigned>(std::max(1, n))))); }

// Detour owns (and frees) the copy a tile is added from.
dtStatus AddTileCopy(dtNavMesh& mesh, const unsigned char* data, int size, dtTileRef* ref) {
    // Must come from dtAlloc, since DT_TILE_FREE_DATA makes the mesh release it with dtFree when
    // the tile goes.
    auto* copy = static_cast<unsigned char*>(dtAlloc(static_cast<std::size_t>(size), DT_ALLOC_PERM));
    if (!copy) return DT_FAILURE | DT_OUT_OF_MEMORY;
    std::memcpy(copy, data, static_cast<std::size_t>(size));
    const dtStatus st = mesh.addTile(copy, size, DT_TILE_FREE_DATA, 0, ref);
    // A refused tile never became the mesh's property, so the copy is still ours to free.
    if (dtStatusFailed(st)) dtFree(copy);
    return st;
}

} // namespace

// One build, planned on the main thread and carried out there or on a worker: it owns
// copies of everything it reads.
struct NavBuildJob {
    // Names the surface in front of each diagnostic, so Apply needn't reach back to an object that
    // may be gone by then.
    std::string owner;
    NavBuildSettings settings;
    NavBuildInput input;
    NavTileGrid grid;
    bool fresh = false;  // a new grid and every tile, rather than the changed tiles of the old one
    // Tiles the ground covers on `grid`, rebuilt or not; Apply sizes the mesh by it.
    int rangeTiles = 0;
    std::vector<NavTileKey> build;
    std::vector<std::uint64_t> signatures;  // of `build`, in its order
    // Tiles of the old grid that the ground no longer covers; stays empty for a fresh job, which
    // replaces them all anyway.
    std::vector<NavTileKey> remove;
    NavBuildResult result;
    bool ok = false;
    float milliseconds = 0.f;

    // Reads and writes only the job's own members, so the old mesh stays in use while this runs.
    // `ok` and `result` may be read once the future is ready, not before.
    void Run() {
        const auto started = std::chrono::steady_clock::now();
        ok = NavMeshBuilder::BuildTiles(settings, grid, input, build, result);
        milliseconds = std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - started).count();
    }
};

// An agent whose _crowdIndex is 0 or more has a slot in `crowd` and is counted in `onMesh`; one
// with _queued set has an entry in `queue` at or after `queueHead`. Whatever changes one side has
// to change the other.
struct NavWorld::Impl {
    // One entry for each tile built, even an empty one: its signature lets Plan see that nothing
    // changed there and skip it.
    struct TileState {
        std::uint64_t signature = 0;
        dtTileRef ref = 0;  // 0: built, but it holds no polygon
        int polygons = 0;
        Aabb bounds;
    };
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtCrowd* crowd = nullptr;
    dtQueryFilter filter;
    int maxAgents = 256;
    float maxAgentRadius = 1.f;
    std::vector<NavMeshAgent*> agents;   // every enabled agent
    std::vector<NavMeshAgent*> byIndex;  // crowd index -> agent
    std::vector<NavMeshAgent*> queue;    // destinations waiting to be handed to the crowd
    // Entries before this are used up; PreLateUpdate erases them in bulk rather than one by one.
    std::size_t queueHead = 0;
    int onMesh = 0;
    NavBuildStats stats;

    // What the mesh was built from, for updates that rebuild only the tiles that changed.
    NavBuildSettings builtSettings;
    NavTileGrid grid;
    std::unordered_map<std::uint64_t, TileState> tiles;
    // The limits the mesh was initialised with. Detour can't raise them later, so an update that
    // exceeds either one gets a new mesh.
    int tileCapacity = 0, polygonCapacity = 0;
    // The update building on the worker, and the surface of an update asked for meanwhile.
    std::shared_ptr<NavBuildJob> job;
    // Valid from the launch of an update until its result is taken or discarded, so it also covers
    // a finished update that hasn't been swapped in yet.
    std::future<void> running;
    Ref<NavMeshSurface> again;

    ~Impl() {
        if (running.valid()) running.wait();
        FreeMesh();
    }
    // Crowd and query point into the mesh and go first. The tile states go too, as their
    // references mean nothing without it. Agents keep their _crowdIndex here, so a caller that
    // carries on must reset it.
    void FreeMesh() {
        dtFreeCrowd(crowd);
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
        crowd = nullptr;
        query = nullptr;
        mesh = nullptr;
        tiles.clear();
        tileCapacity = polygonCapacity = 0;
    }

    // Describes the agent to the crowd as its fields stand now. Detour replaces the whole set on
    // each update, so every caller passes all of it even when only the speed changed.
    dtCrowdAgentParams Params(const NavMeshAgent& a) const {
        dtCrowdAgentParams p;
        std::memset(&p, 0, sizeof(p));
        p.radius = a._radius;
        p.height = a._height;
        p.maxAcceleration = a._acceleration;
        // A negative _appliedSpeed means that no wanted speed has been worked out since the agent
        // was placed.
        p.maxSpeed = a._appliedSpeed < 0.f ? a._speed : a._appliedSpeed;
        // Both ranges grow with the agent but have a floor: a radius of 0.5 gives 4 and 15, while
        // a radius of 0.1 would give 0.8 and 3 and is raised to 2 and 5.
        p.collisionQueryRange = std::max(2.f, a._radius * 8.f);
        p.pathOptimizationRange = std::max(5.f, a._radius * 30.f);
        p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
        // Only an agent with somewhere to go steers round the others: an idle one (the
        // shepherd, moved by Move) must not sidestep by itself. Others still avoid it.
        if (a._avoidance != NavMeshAgent::Avoidance::None && a._hasDestination) {
            p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
            // Avoidance value 1 uses parameter set 0, and so on up through the four sets
            // SetupAvoidance fills.
            p.obstacleAvoidanceType = static_cast<unsigned char>(static_cast<int>(a._avoidance) - 1);
        }
        p.queryFilterType = 0;
        p.separationWeight = 0.f;
        p.userData = const_cast<NavMeshAgent*>(&a);
        return p;
    }

    // The top speed the crowd should steer with: zero when stopped, full speed while there is no
    // valid path to measure, and otherwise a braking curve over the distance left.
    float WantedSpeed(const NavMeshAgent& a) const {
        if (a._stopped) return 0.f;
        if (!a._hasDestination || a._queued || a._crowdIndex < 0) return a._speed;
        const dtCrowdAgent* ag = crowd->getAgent(a._crowdIndex);
        if (ag->targetState != DT_CROWDAGENT_TARGET_VALID) return a._speed;
        // Brake so as to come to rest at the stopping point, planned a little gentler than the
        // acceleration allows since the crowd's velocity trails its target by a step.
        const float left = a._remaining - std::max(a._stoppingDistance, kArriveSlack);
        // Speed from which the planned braking stops within `left`. With an acceleration of 8 and
        // 3 left it is sqrt(2 * 0.75 * 8 * 3) = 6; with 0.01 left it is about 0.35, which the next
        // line lifts to the creep speed, or to the agent's own speed if that is lower.
        const float brake = std::sqrt(2.f * kBrakeShare * a._acceleration * std::max(left, 0.f));
        return std::min(a._speed, std::max(brake, std::min(a._speed, kCreepSpeed)));
    }

    // An agent has one entry at most. The destination is read when the entry is taken out, so
    // changing it while waiting keeps the agent's place in the queue.
    void Enqueue(NavMeshAgent& a) {
        if (a._queued) return;
        a._queued = true;
        queue.push_back(&a);
    }

    // Blanks the entry instead of erasing it, so `queueHead` and the order of the others hold;
    // PreLateUpdate and pendingRequests skip the blanks.
    void Dequeue(NavMeshAgent& a) {
        if (!a._queued) return;
        for (std::size_t i = queueHead; i < queue.size(); ++i)
            if (queue[i] == &a) queue[i] = nullptr;
        a._queued = false;
    }

    // False before there is a mesh and when no polygon lies within `ext` of `pos`; `nearest` is
    // then not to be read.
    bool FindNearest(const float* pos, const float* ext, dtPolyRef& ref, float* nearest) const {
        ref = 0;
        if (!query) return false;
        query->findNearestPoly(pos, ext, &filter, &ref, nearest);
        return ref != 0;
    }

    // Puts an agent into the crowd at the mesh point nearest `pos`; with `wide` it looks over
    // the whole mesh when nothing lies within the placement box.
    bool Place(NavMeshAgent& a, Vec3 pos, const Vec3& extents, bool wide) {
        a._crowdIndex = -1;
        if (!crowd) return false;
        const float p[3] = {pos.x, pos.y, pos.z};
        float ext[3] = {extents.x, extents.y, extents.z};
        float nearest[3];
        dtPolyRef ref = 0;
        // The second search reaches as far as the bounds' centre plus the length of their extents,
        // which takes in the whole mesh from wherever `pos` is: 30 to the centre and extents of
        // length 20 give 50. It relies on stats.bounds describing the current mesh, so Apply calls
        // FinishStats before it places anyone.
        if (!FindNearest(p, ext, ref, nearest) && wide) {
            const Aabb& b = stats.bounds;
            const float reach = (pos - b.center).magnitude() + b.extents.magnitude();
            ext[0] = ext[2] = reach;
            ext[1] = reach + extents.y;
            FindNearest(p, ext, ref, nearest);
        }
        if (!ref) return false;
        // Clears the speed left from an earlier slot, so Params starts with the agent's full speed
        // and PreLateUpdate sees a difference and sends the wanted one.
        a._appliedSpeed = -1.f;
        dtCrowdAgentParams params = Params(a);
        const int idx = crowd->addAgent(nearest, &params);
        // The crowd is full; the agent stays off the mesh, with its transform where it was.
        if (idx < 0) return false;
        a._crowdIndex = idx;
        byIndex[static_cast<std::size_t>(idx)] = &a;
        ++onMesh;
        const Vec3 at = ToVec(crowd->getAgent(idx)->npos);
        // The transform snaps to the mesh, and _lastPosition follows, or PreLateUpdate would take
        // the snap for a move by hand and place the agent again.
        a.transform().SetPosition(at);
        a._lastPosition = at;
        // A new crowd slot knows no target, so a destination kept from before has to be requested
        // again.
        if (a._hasDestination) Enqueue(a);
        return true;
    }

    // Takes the agent out of the crowd only. Its destination and its queue entry stay, so a
    // following Place can resume the trip; an agent that is leaving for good needs Dequeue as
    // well.
    void Unplace(NavMeshAgent& a) {
        if (a._crowdIndex < 0) return;
        if (crowd) {
            crowd->removeAgent(a._crowdIndex);
            byIndex[static_cast<std::size_t>(a._crowdIndex)] = nullptr;
        }
        a._crowdIndex = -1;
        a._velocity = Vec3{};
        --onMesh;
    }

    void SetupAvoidance() {
        // Low, medium, good and high: more sampled velocities per frame each step up.
        static const unsigned char kLevels[4][3] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
        // A copy of the crowd's first set, so the values not changed below keep Detour's defaults
        // in all four levels.
        dtObstacleAvoidanceParams p = *crowd->getObstacleAvoidanceParams(0);
        for (int i = 0; i < 4; ++i) {
            p.velBias = 0.5f;
            p.adaptiveDivs = kLevels[i][0];
            p.adaptiveRings = kLevels[i][1];
            p.adaptiveDepth = kLevels[i][2];
            crowd->setObstacleAvoidanceParams(i, &p);
        }
    }

    // A new crowd on the current mesh; every enabled agent goes back at its place, and with
    // `wide` those that stood on the old mesh go to the nearest point of the new one anywhere.
    void RemakeCrowd(bool wide, const Vec3& placement) {
        // The crowd's size and largest radius are fixed when it is initialised, so changing either
        // ends here. All paths are lost with the old crowd; Place queues the destinations for a
        // new search.
        dtFreeCrowd(crowd);
        crowd = nullptr;
        onMesh = 0;
        byIndex.assign(static_cast<std::size_t>(maxAgents), nullptr);
        queue.reserve(static_cast<std::size_t>(maxAgents) * 2);
        // Done before the early returns, so no agent is left holding an index into the freed
        // crowd.
        for (NavMeshAgent* a : agents) a->_crowdIndex = -1;
        if (!mesh) return;
        crowd = dtAllocCrowd();
        if (!crowd || !crowd->init(maxAgents, maxAgentRadius, mesh)) {
            Log::Diag("NavWorld: the crowd could not be made for " + std::to_string(maxAgents) + " agents");
            dtFreeCrowd(crowd);
            crowd = nullptr;
            return;
        }
        SetupAvoidance();
        // Apply notes _wasOnMesh just before it drops the old crowd. An agent that stood off the
        // mesh gets only the placement box and isn't pulled across the map.
        for (NavMeshAgent* a : agents) Place(*a, a->transform().position(), placement, wide && a->_wasOnMesh);
    }
};

NavWorld::NavWorld(Scene& scene) : SceneSystem(scene), _impl(std::make_unique<Impl>()) {}

// The agents aren't owned here; they are cut loose so that none keeps a pointer to this world or
// an index into its crowd.
NavWorld::~NavWorld() {
    for (NavMeshAgent* a : _impl->agents) {
        a->_world = nullptr;
        a->_crowdIndex = -1;
        a->_slot = -1;
        a->_queued = false;
    }
}

int NavWorld::maxAgents() const { return _impl->maxAgents; }

void NavWorld::SetMaxAgents(int count) {
    count = std::max(1, count);
    if (count == _impl->maxAgents) return;
    // Never goes below the agents already registered: asking for 10 with 40 present gives 40.
    _impl->maxAgents = std::max(count, static_cast<int>(_impl->agents.size()));
    if (_impl->mesh) _impl->RemakeCrowd(false, placementExtents);
}

float NavWorld::maxAgentRadius() const { return _impl->maxAgentRadius; }

void NavWorld::SetMaxAgentRadius(float metres) {
    // The finite test also turns away NaN, which would pass a plain comparison with zero.
    if (!std::isfinite(metres) || metres <= 0.f) {
        Log::Diag("NavWorld: maxAgentRadius " + std::to_string(metres) + " must be above 0; kept " +
                  std::to_string(_impl->maxAgentRadius));
        return;
    }
    if (metres == _impl->maxAgentRadius) return;
    _impl->maxAgentRadius = metres;
    if (_impl->mesh) _impl->RemakeCrowd(false, placementExtents);
}

namespace {

// The surface that asked is added first and without a check that it is active, then skipped in the
// loop so its ground isn't entered twice. Its height becomes the level where heights come out
// exact.
NavBuildInput GatherInput(Scene& scene, const NavMeshSurface& source) {
    NavBuildInput input;
    input.referenceY = source.transform().position().y;
    input.ground.push_back(source.WorldCorners());
    for (NavMeshSurface* s : scene.FindObjectsOfType<NavMeshSurface>())
        if (s != &source && s->isActiveAndEnabled()) input.ground.push_back(s->WorldCorners());
    for (NavMeshObstacleArea* o : scene.FindObjectsOfType<NavMeshObstacleArea>())
        if (o->isActiveAndEnabled()) input.obstacles.push_back(o->WorldCorners());
    return input;
}

} // namespace

// Reads the scene and the current tiles, so it runs on the calling thread before any worker
// starts. Returns null when an update finds nothing to rebuild or remove; a full plan is always
// fresh and never returns null.
std::shared_ptr<NavBuildJob> NavWorld::Plan(const NavMeshSurface& source, bool full) const {
    const Impl& m = *_impl;
    auto job = std::make_shared<NavBuildJob>();
    job->owner = "NavMeshSurface '" + source.gameObject().name + "'";
    job->settings = source.settings.Validated(job->owner);
    job->input = GatherInput(scene(), source);
    const NavTileGrid fresh = NavMeshBuilder::GridFor(job->settings, job->input);
    // The old grid serves while the settings and the heights it spans are the same.
    job->fresh = full || !m.mesh || !SameSettings(job->settings, m.builtSettings) || fresh.origin.y != m.grid.origin.y ||
                 fresh.maxY != m.grid.maxY || fresh.tileWorldSize != m.grid.tileWorldSize;
    // Only the heights and the tile size have to match. The lowest corner may have shifted in x or
    // z as the ground grew or shrank; the old grid simply gets tiles further out, with negative
    // keys on the low side.
    job->grid = job->fresh ? fresh : m.grid;

    int x0 = 0, z0 = 0, x1 = -1, z1 = -1;
    // With no ground there is nothing to compare against the old tiles, so the job counts as fresh
    // and Apply ends up with no mesh.
    if (!NavMeshBuilder::TileRange(job->grid, job->input, x0, z0, x1, z1)) job->fresh = true;
    // Both ends are inclusive: x 0..4 and z -1..2 make 5 * 4 = 20 tiles.
    job->rangeTiles = std::max(0, x1 - x0 + 1) * std::max(0, z1 - z0 + 1);
    std::unordered_set<std::uint64_t> inRange;
    for (int tz = z0; tz <= z1; ++tz)
        for (int tx = x0; tx <= x1; ++tx) {
            const NavTileKey key{tx, tz};
            const std::uint64_t sig = NavMeshBuilder::TileSignature(job->settings, job->grid, job->input, key);
            if (!job->fresh) {
                inRange.insert(PackKey(key));
                const auto it = m.tiles.find(PackKey(key));
                // Same signature, same tile: it stays as it is. A tile known to be empty is
                // skipped as well, because its state was recorded too.
                if (it != m.tiles.end() && it->second.signature == sig) continue;
            }
            job->build.push_back(key);
            job->signatures.push_back(sig);
        }
    if (!job->fresh)
        for (const auto& [packed, state] : m.tiles)
            if (!inRange.count(packed))
                job->remove.push_back({static_cast<int>(static_cast<std::int32_t>(packed >> 32)),
                                       static_cast<int>(static_cast<std::int32_t>(packed & 0xffffffffu))});
    // What was on the old grid but outside the new range is in `remove`, so ground that only
    // shrank still gives a job.
    if (!job->fresh && job->build.empty() && job->remove.empty()) return nullptr;
    return job;
}

// Makes a finished job the current mesh, on the caller's thread. When it returns false, the old
// mesh, its tiles and the agents are as they were.
bool NavWorld::Apply(NavBuildJob& job) {
    Impl& m = *_impl;
    if (!job.ok) {
        Log::Diag(job.owner + ": navigation mesh build failed: " + job.result.error);
        return false;
    }
    int widest = 0;
    for (const auto& t : job.result.tiles) widest = std::max(widest, t.polygons);
    for (const auto& [packed, state] : m.tiles) widest = std::max(widest, state.polygons);
    // Capacities can't grow in place. `widest` counts the old tiles as well as the new ones, since
    // a new mesh would have to hold those that are kept.
    const bool newMesh = job.fresh || !m.mesh || job.rangeTiles > m.tileCapacity || widest > m.polygonCapacity;

    std::unordered_set<std::uint64_t> replaced;
    for (const NavTileKey& k : job.build) replaced.insert(PackKey(k));
    for (const NavTileKey& k : job.remove) replaced.insert(PackKey(k));

    std::unordered_map<std::uint64_t, Impl::TileState> next;
    if (!newMesh) {
        // In place: the crowd, the query and every tile the update did not touch stay, so
        // agents keep their paths; those whose path crossed a new tile find it again.
        for (std::uint64_t packed : replaced) {
            const auto it = m.tiles.find(packed);
            if (it == m.tiles.end()) continue;
            // Empty tiles have an entry here but none in Detour, hence the test of `ref`.
            if (it->second.ref) m.mesh->removeTile(it->second.ref, nullptr, nullptr);
            m.tiles.erase(it);
        }
        // Every tile built gets its signature, even without polygons; the loop below fills in the
        // reference for those that have some.
        for (std::size_t i = 0; i < job.build.size(); ++i) m.tiles[PackKey(job.build[i])].signature = job.signatures[i];
        bool ok = true;
        for (const auto& t : job.result.tiles) {
            Impl::TileState& st = m.tiles[PackKey({t.x, t.z})];
            ok = ok && dtStatusSucceed(AddTileCopy(*m.mesh, t.data.data(), static_cast<int>(t.data.size()), &st.ref));
            st.polygons = t.polygons;
            st.bounds = t.bounds;
        }
        if (!ok) Log::Diag(job.owner + ": Detour refused a navigation mesh tile");
        // Has to precede the agents: a wide Place searches with the bounds this refreshes.
        FinishStats(job);
        for (NavMeshAgent* a : m.agents) {
            if (a->_crowdIndex < 0) {
                // New ground may have appeared under an agent that was off the mesh, so it is
                // tried again where it stands.
                m.Place(*a, a->transform().position(), placementExtents, false);
                continue;
            }
            dtCrowdAgent* ag = m.crowd->getEditableAgent(a->_crowdIndex);
            // Detour changes the salt in a tile's references when the tile is removed, so a
            // polygon of a replaced tile no longer passes, even if the new tile has the same slot.
            if (m.mesh->isValidPolyRef(ag->corridor.getFirstPoly())) continue;
            // Its ground was rebuilt: stand on the new polygon there. The rest of the path no
            // longer holds, so the crowd searches again towards the same destination.
            const float ext[3] = {placementExtents.x, placementExtents.y, placementExtents.z};
            float nearest[3];
            dtPolyRef ref = 0;
            if (m.FindNearest(ag->npos, ext, ref, nearest)) {
                ag->corridor.fixPathStart(ref, nearest);
                // The cached walls near the agent came from polygons that may be gone; the crowd
                // collects them again.
                ag->boundary.reset();
                dtVcopy(ag->npos, nearest);
            } else {
                // No ground is left within reach, so the agent moves to the nearest point anywhere
                // on the mesh.
                m.Unplace(*a);
                m.Place(*a, a->transform().position(), placementExtents, true);
            }
        }
        return true;
    }

    dtNavMesh* mesh = nullptr;
    if (!job.result.tiles.empty() || (!job.fresh && !m.tiles.empty())) {
        // Room to grow: four times the tiles and polygons, as far as Detour's 32-bit
        // references allow (at least 10 bits stay for the salt).
        int tileBits = Bits(std::max(64, job.rangeTiles * 4));
        int polyBits = Bits(std::max(64, widest * 4));
        while (tileBits + polyBits > 22 && tileBits > Bits(job.rangeTiles)) --tileBits;
        while (tileBits + polyBits > 22 && polyBits > Bits(widest)) --polyBits;
        mesh = dtAllocNavMesh();
        dtNavMeshParams params;
        std::memset(&params, 0, sizeof(params));
        params.orig[0] = job.grid.origin.x;
        params.orig[1] = job.grid.origin.y;
        params.orig[2] = job.grid.origin.z;
        params.tileWidth = job.grid.tileWorldSize;
        params.tileHeight = job.grid.tileWorldSize;
        params.maxTiles = 1 << tileBits;
        params.maxPolys = 1 << polyBits;
        bool ok = tileBits + polyBits <= 22 && mesh && dtStatusSucceed(mesh->init(&params));
        if (ok && !job.fresh)
            for (const auto& [packed, state] : m.tiles) {
                if (replaced.count(packed)) continue;
                // The copied state still carries the old mesh's reference; for a tile with
                // polygons, adding it to the new mesh below overwrites that.
                next[packed] = state;
                if (!state.ref) continue;
                const dtMeshTile* tile = m.mesh->getTileByRef(state.ref);
                // The tile's data names its own grid position, and addTile links it to its
                // neighbours afresh, so an unchanged tile moves over without being built again.
                ok = ok && tile && dtStatusSucceed(AddTileCopy(*mesh, tile->data, tile->dataSize, &next[packed].ref));
            }
        for (std::size_t i = 0; ok && i < job.build.size(); ++i) next[PackKey(job.build[i])].signature = job.signatures[i];
        for (const auto& t : job.result.tiles) {
            if (!ok) break;
            Impl::TileState& st = next[PackKey({t.x, t.z})];
            ok = dtStatusSucceed(AddTileCopy(*mesh, t.data.data(), static_cast<int>(t.data.size()), &st.ref));
            st.polygons = t.polygons;
            st.bounds = t.bounds;
        }
        if (!ok) {
            Log::Diag(job.owner + ": Detour refused the navigation mesh (" + std::to_string(job.rangeTiles) +
                      " tiles, " + std::to_string(widest) + " polygons per tile); try a larger tileSize or cellSize");
            dtFreeNavMesh(mesh);
            return false;
        }
        m.tileCapacity = params.maxTiles;
        m.polygonCapacity = params.maxPolys;
    } else if (job.fresh) {
        for (std::size_t i = 0; i < job.build.size(); ++i) next[PackKey(job.build[i])].signature = job.signatures[i];
    }

    // Agents leave the old crowd where they stand; their transforms keep their places.
    for (NavMeshAgent* a : m.agents) {
        // Remembered for RemakeCrowd, which looks over the whole mesh only for agents that had a
        // place before.
        a->_wasOnMesh = a->_crowdIndex >= 0;
        a->_crowdIndex = -1;
        a->_queued = false;
    }
    // No destination is lost by this: _hasDestination stays set, and Place queues the agent again.
    m.queue.clear();
    m.queueHead = 0;
    // FreeMesh zeroes the capacities, but they already describe the new mesh, so they are carried
    // across the call. It can't run any earlier, since the kept tiles were copied out of the old
    // mesh.
    const int tileCapacity = m.tileCapacity, polygonCapacity = m.polygonCapacity;
    m.FreeMesh();
    m.tileCapacity = tileCapacity;
    m.polygonCapacity = polygonCapacity;
    m.mesh = mesh;
    m.tiles = std::move(next);
    if (mesh) {
        m.query = dtAllocNavMeshQuery();
        if (!m.query || dtStatusFailed(m.query->init(mesh, kQueryNodes))) {
            Log::Diag(job.owner + ": the navigation query could not be made");
            m.FreeMesh();
        }
    }
    // The next Plan compares against these to decide whether the grid can stay.
    m.builtSettings = job.settings;
    m.grid = job.grid;
    FinishStats(job);
    m.RemakeCrowd(true, placementExtents);
    return true;
}

// Totals cover every tile of the current mesh, not just this job's; only tilesBuilt and the time
// describe the job.
void NavWorld::FinishStats(const NavBuildJob& job) {
    Impl& m = *_impl;
    m.stats.tiles = 0;
    m.stats.polygons = 0;
    bool any = false;
    for (const auto& [packed, state] : m.tiles) {
        if (!state.ref) continue;
        ++m.stats.tiles;
        m.stats.polygons += state.polygons;
        // The first tile's box starts the bounds, so neither the previous mesh nor a default box
        // widens them.
        if (!any)
            m.stats.bounds = state.bounds;
        else
            m.stats.bounds.Encapsulate(state.bounds);
        any = true;
    }
    if (!any) m.stats.bounds = Aabb();
    m.stats.tilesBuilt = static_cast<int>(job.build.size());
    m.stats.milliseconds = job.milliseconds;
    ++m.stats.builds;
}

// Builds on the calling thread and returns when the mesh is in place. A running update is waited
// for and its result dropped, along with any request behind it, since this build reads the whole
// scene anyway.
bool NavWorld::Build(const NavMeshSurface& source) {
    Impl& m = *_impl;
    // A full build replaces whatever an update was making.
    if (m.running.valid()) m.running.wait();
    m.running = {};
    m.job.reset();
    m.again = nullptr;
    std::shared_ptr<NavBuildJob> job = Plan(source, true);
    job->Run();
    return Apply(*job);
}

void NavWorld::BuildChanged(const NavMeshSurface& source) {
    Impl& m = *_impl;
    if (m.running.valid()) {
        // The newest ground is read when the running update is in.
        m.again = const_cast<NavMeshSurface*>(&source);
        return;
    }
    const auto started = std::chrono::steady_clock::now();
    std::shared_ptr<NavBuildJob> job = Plan(source, false);
    m.stats.planMilliseconds =
        std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - started).count();
    if (!job) return;
    if (!m.mesh || !kBackgroundBuilds) {
        // Nothing to walk on meanwhile (or no threads to build on): build at once.
        job->Run();
        Apply(*job);
        return;
    }
    m.job = job;
    m.running = std::async(std::launch::async, [job] {
        // Behind the frame: the renderer's and the game's threads come first, the tiles get
        // whatever is left.
#if defined(SYS_gettid)
        setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 19);
#endif
        job->Run();
    });
}

bool NavWorld::updating() const { return _impl->running.valid(); }

void NavWorld::SetWaitForUpdates(bool wait) { g_waitForUpdates = wait; }
bool NavWorld::waitForUpdates() { return g_waitForUpdates; }

void NavWorld::FinishUpdate() {
    Impl& m = *_impl;
    // A loop, because swapping in one update may start the one that was asked for meanwhile; it
    // ends when nothing is left to wait for.
    while (m.running.valid()) {
        m.running.wait();
        SwapInUpdate();
    }
}

void NavWorld::SwapInUpdate() {
    Impl& m = *_impl;
    // Taking the result makes the future invalid. That must happen before BuildChanged below,
    // which would otherwise see a running update and only note the request again.
    m.running.get();
    std::shared_ptr<NavBuildJob> job = std::move(m.job);
    const auto started = std::chrono::steady_clock::now();
    // If the build failed, Apply reports it and the old tiles keep their signatures, so the next
    // update finds the same tiles changed.
    Apply(*job);
    m.stats.swapMilliseconds =
        std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - started).count();
    if (NavMeshSurface* next = m.again.get()) {
        m.again = nullptr;
        BuildChanged(*next);
    }
}

// Agents stay registered and keep their destinations. After a later build they are placed only if
// the mesh is within the placement box, because none of them counts as having stood on it.
void NavWorld::Clear() {
    Impl& m = *_impl;
    if (m.running.valid()) m.running.wait();
    m.running = {};
    m.job.reset();
    m.again = nullptr;
    for (NavMeshAgent* a : m.agents) {
        a->_crowdIndex = -1;
        a->_queued = false;
        a->_velocity = Vec3{};
    }
    m.queue.clear();
    m.queueHead = 0;
    m.onMesh = 0;
    m.FreeMesh();
    m.stats = NavBuildStats{};
}

bool NavWorld::hasNavMesh() const { return _impl->mesh != nullptr; }
const NavBuildStats& NavWorld::lastBuild() const { return _impl->stats; }

// `onMesh` is left alone when nothing is found within the box.
bool NavWorld::SamplePosition(Vec3 point, Vec3 halfExtents, Vec3& onMesh) const {
    const float p[3] = {point.x, point.y, point.z};
    const float e[3] = {halfExtents.x, halfExtents.y, halfExtents.z};
    float nearest[3];
    dtPolyRef ref = 0;
    if (!_impl->FindNearest(p, e, ref, nearest)) return false;
    onMesh = ToVec(nearest);
    return true;
}

bool NavWorld::IsOnNavMesh(Vec3 point, float verticalTolerance) const {
    if (!_impl->query) return false;
    const float p[3] = {point.x, point.y, point.z};
    // A millimetre to each side is enough to catch the polygon under the point; `over` then tells
    // whether the point is really above it and not just beside it.
    const float e[3] = {0.001f, std::max(0.f, verticalTolerance), 0.001f};
    float nearest[3];
    dtPolyRef ref = 0;
    bool over = false;
    _impl->query->findNearestPoly(p, e, &_impl->filter, &ref, nearest, &over);
    // Detour's search tests bounding boxes, so on a slope it can return a polygon whose surface is
    // further off than the tolerance; the height is checked again here. With a negative tolerance
    // the answer is false.
    return ref != 0 && over && std::fabs(nearest[1] - point.y) <= verticalTolerance;
}

int NavWorld::agentCount() const { return static_cast<int>(_impl->agents.size()); }
int NavWorld::agentsOnMesh() const { return _impl->onMesh; }

// Counts what waits to be handed over, without the blanks Dequeue leaves; searches already inside
// the crowd aren't included.
int NavWorld::pendingRequests() const {
    int n = 0;
    for (std::size_t i = _impl->queueHead; i < _impl->queue.size(); ++i) n += _impl->queue[i] != nullptr;
    return n;
}

void NavWorld::AddAgent(NavMeshAgent& a) {
    Impl& m = *_impl;
    if (a._world == this) return;
    a._world = this;
    a._slot = static_cast<int>(m.agents.size());
    m.agents.push_back(&a);
    a._lastPosition = a.transform().position();
    if (static_cast<int>(m.agents.size()) > m.maxAgents) {
        // Doubling keeps remakes rare: the agent after the 256th raises the limit to 512.
        // RemakeCrowd places all agents, the new one included, hence the return.
        m.maxAgents = std::max(m.maxAgents * 2, static_cast<int>(m.agents.size()));
        if (m.mesh) m.RemakeCrowd(false, placementExtents);
        return;
    }
    m.Place(a, a._lastPosition, placementExtents, false);
}

// Queue entry and crowd slot go first, while the agent's fields still tell where they are; a
// leftover entry would point at a dead agent.
void NavWorld::RemoveAgent(NavMeshAgent& a) {
    Impl& m = *_impl;
    if (a._world != this) return;
    m.Dequeue(a);
    m.Unplace(a);
    const std::size_t slot = static_cast<std::size_t>(a._slot);
    if (slot < m.agents.size() && m.agents[slot] == &a) {
        // The last agent fills the gap, so removal is quick but the order of `agents` changes. If
        // the last one is leaving, it is assigned to itself and then popped.
        m.agents[slot] = m.agents.back();
        m.agents[slot]->_slot = static_cast<int>(slot);
        m.agents.pop_back();
    }
    a._slot = -1;
    a._world = nullptr;
    a._hasDestination = false;
    a._remaining = 0.f;
}

void NavWorld::QueueDestination(NavMeshAgent& a) { _impl->Enqueue(a); }

void NavWorld::CancelDestination(NavMeshAgent& a) {
    Impl& m = *_impl;
    m.Dequeue(a);
    if (a._crowdIndex >= 0 && m.crowd) m.crowd->resetMoveTarget(a._crowdIndex);
    a._remaining = 0.f;
    // Params and WantedSpeed look at _hasDestination, so its value at this call decides whether
    // the agent goes on steering round others.
    if (a._crowdIndex >= 0) ApplyParameters(a);
}

// Slides the agent along the mesh outside the crowd's own step. The distance gained is added up in
// _moved, which PreLateUpdate turns into velocity.
void NavWorld::MoveAgent(NavMeshAgent& a, Vec3 offset) {
    Impl& m = *_impl;
    if (a._crowdIndex < 0 || !m.crowd) return;
    dtCrowdAgent* ag = m.crowd->getEditableAgent(a._crowdIndex);
    const Vec3 from = ToVec(ag->npos);
    const float length = std::sqrt(offset.x * offset.x + offset.z * offset.z);
    // An offset of 2.5 makes 3 steps of about 0.83. A purely vertical one still takes one step,
    // and beyond 64 the steps get longer instead of more numerous.
    const int steps = std::clamp(static_cast<int>(std::ceil(length / kMoveStep)), 1, 64);
    const Vec3 step = offset / static_cast<float>(steps);
    for (int i = 0; i < steps; ++i) {
        // Each step starts from where the last one really ended, so a slide along an edge carries
        // on from there.
        const float target[3] = {ag->npos[0] + step.x, ag->npos[1] + step.y, ag->npos[2] + step.z};
        if (!ag->corridor.movePosition(target, m.query, &m.filter)) break;
        dtVcopy(ag->npos, ag->corridor.getPos());
    }
    const Vec3 at = ToVec(ag->npos);
    a._moved += at - from;
    a.transform().SetPosition(at);
    a._lastPosition = at;
}

bool NavWorld::WarpAgent(NavMeshAgent& a, Vec3 position) {
    Impl& m = *_impl;
    if (!m.crowd) return false;
    const float p[3] = {position.x, position.y, position.z};
    const float e[3] = {placementExtents.x, placementExtents.y, placementExtents.z};
    float nearest[3];
    dtPolyRef ref = 0;
    // Looked up before anything is undone, so a refused warp leaves the agent in place with its
    // path.
    if (!m.FindNearest(p, e, ref, nearest)) return false;
    m.Dequeue(a);
    m.Unplace(a);
    return m.Place(a, ToVec(nearest), placementExtents, false);
}

void NavWorld::ApplyParameters(NavMeshAgent& a) {
    Impl& m = *_impl;
    if (a._crowdIndex < 0 || !m.crowd) return;
    // Has to be set before Params, which reads it as the top speed.
    a._appliedSpeed = m.WantedSpeed(a);
    dtCrowdAgentParams p = m.Params(a);
    m.crowd->updateAgentParameters(a._crowdIndex, &p);
}

bool NavWorld::PathPending(const NavMeshAgent& a) const {
    // The wait in the queue counts as pending too, so there is no gap between setting a
    // destination and the crowd taking it up.
    if (a._queued) return true;
    if (a._crowdIndex < 0 || !_impl->crowd || !a._hasDestination) return false;
    return Pending(_impl->crowd->getAgent(a._crowdIndex));
}

// Finished tiles are swapped in before anything else and even when dt is zero, so a paused game
// still gets its new mesh.
void NavWorld::PreLateUpdate(float dt) {
    Impl& m = *_impl;
    if (g_waitForUpdates) FinishUpdate();
    else if (m.running.valid() && m.running.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        SwapInUpdate();
    if (!m.crowd || dt <= 0.f) return;

    // Agents whose transform was moved by hand go where they were put.
    for (std::size_t i = 0; i < m.agents.size(); ++i) {
        NavMeshAgent& a = *m.agents[i];
        const Vec3 p = a.transform().position();
        // Moves of up to 0.1 mm are ignored (1e-8 is that length squared).
        if ((p - a._lastPosition).sqrMagnitude() <= 1e-8f) continue;
        a._lastPosition = p;
        if (a._crowdIndex >= 0) m.Unplace(a);
        // If no mesh is near, the agent stays off it with _lastPosition already updated, so it
        // isn't searched for again until it moves or the mesh changes.
        m.Place(a, p, placementExtents, false);
    }

    // Hand the oldest waiting destinations to the crowd.
    int budget = std::max(1, maxPathRequestsPerFrame);
    const float ext[3] = {destinationExtents.x, destinationExtents.y, destinationExtents.z};
    // Only requests that reach the crowd use up the budget; blanks, agents off the mesh and
    // refused destinations cost nothing, so they can't hold up the rest.
    while (budget > 0 && m.queueHead < m.queue.size()) {
        NavMeshAgent* a = m.queue[m.queueHead++];
        if (!a) continue;
        a->_queued = false;
        // An agent off the mesh loses its entry but not its destination; Place queues it again
        // once there is ground.
        if (!a->_hasDestination || a->_crowdIndex < 0) continue;
        const float p[3] = {a->_destination.x, a->_destination.y, a->_destination.z};
        float nearest[3];
        dtPolyRef ref = 0;
        if (!m.FindNearest(p, ext, ref, nearest)) {
            a->_hasDestination = false;  // nowhere on the mesh near it: refused
            ApplyParameters(*a);
            continue;
        }
        m.crowd->requestMoveTarget(a->_crowdIndex, ref, nearest);
        // A straight-line estimate until the crowd has a path to measure.
        a->_remaining = Dist2D(m.crowd->getAgent(a->_crowdIndex)->npos, nearest);
        ApplyParameters(*a);
        --budget;
    }
    if (m.queueHead == m.queue.size()) {
        m.queue.clear();
        m.queueHead = 0;
    } else if (m.queueHead > m.queue.size() / 2) {
        // Erasing only when more than half is used up keeps the cost per entry low: with 10
        // entries and the head at 6, six go and four move down.
        m.queue.erase(m.queue.begin(), m.queue.begin() + static_cast<std::ptrdiff_t>(m.queueHead));
        m.queueHead = 0;
    }

    // Brakes (and stops) change the top speed the crowd steers with.
    for (NavMeshAgent* a : m.agents) {
        if (a->_crowdIndex < 0) continue;
        const float want = m.WantedSpeed(*a);
        // Agents at a steady speed skip the parameter update.
        if (std::fabs(want - a->_appliedSpeed) <= 1e-4f) continue;
        a->_appliedSpeed = want;
        dtCrowdAgentParams p = m.Params(*a);
        m.crowd->updateAgentParameters(a->_crowdIndex, &p);
    }

    // Detour's crowd searches its path queue for a fixed 100 steps per update; give it the
    // rest of the budget first, so paths that finish now are picked up by this update.
    const int extra = maxPathIterationsPerFrame - kCrowdQueueIterations;
    // With 400 steps allowed, 300 run here and 100 in the crowd's update; at 100 or below nothing
    // extra is done. The crowd hands out its queue read-only, hence the cast.
    if (extra > 0) const_cast<dtPathQueue*>(m.crowd->getPathQueue())->update(extra);
    m.crowd->update(dt, nullptr);

    const float invDt = 1.f / dt;
    for (NavMeshAgent* a : m.agents) {
        if (a->_crowdIndex < 0) continue;
        dtCrowdAgent* ag = m.crowd->getEditableAgent(a->_crowdIndex);
        const Vec3 at = ToVec(ag->npos);
        Transform& t = a->transform();
        t.SetPosition(at);
        a->_lastPosition = at;
        const Vec3 steer = ToVec(ag->vel);
        // What Move did since the last frame never passed through the crowd, so it is added as
        // distance over time and then cleared.
        a->_velocity = steer + a->_moved * invDt;
        a->_moved = Vec3{};

        const Vec3 flat{steer.x, 0.f, steer.z};
        // Facing follows the steering alone, so an agent pushed by Move doesn't turn.
        if (a->updateRotation && flat.sqrMagnitude() > kTurnMinSpeed * kTurnMinSpeed)
            t.SetRotation(Quat::RotateTowards(t.rotation(), Quat::LookRotation(flat), a->_angularSpeed * dt));

        // With a new destination still queued, the crowd's state is about the previous target and
        // must not end the new trip.
        if (!a->_hasDestination || a->_queued) continue;
        if (ag->targetState == DT_CROWDAGENT_TARGET_NONE || ag->targetState == DT_CROWDAGENT_TARGET_FAILED) {
            a->_hasDestination = false;  // Detour gave up on it
            ApplyParameters(*a);
            continue;
        }
        a->_remaining = Pending(ag) ? Dist2D(ag->npos, ag->targetPos) : Remaining(ag);
        if (ag->targetState == DT_CROWDAGENT_TARGET_VALID &&
            a->_remaining <= std::max(a->_stoppingDistance, kArriveSlack)) {
            // Clearing the target alone would let the agent glide on, so the actual, new and
            // desired velocities are zeroed as well.
            m.crowd->resetMoveTarget(a->_crowdIndex);
            dtVset(ag->vel, 0.f, 0.f, 0.f);
            dtVset(ag->nvel, 0.f, 0.f, 0.f);
            dtVset(ag->dvel, 0.f, 0.f, 0.f);
            a->_velocity = Vec3{};
            a->_hasDestination = false;
            // Runs after _hasDestination is cleared, so the agent stops steering round others and
            // gets its full speed back for the next trip.
            ApplyParameters(*a);
        }
    }
}

} // namespace meadow
