#include "engine/nav/NavWorld.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourPathQueue.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshBuilder.h"
#include "engine/nav/NavMeshObstacleArea.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"

namespace meadow {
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
constexpr int kQueryNodes = 2048;
// Path search steps Detour's crowd spends on its queue in every update (fixed in Detour).
constexpr int kCrowdQueueIterations = 100;

float Dist2D(const float* a, const float* b) {
    const float dx = b[0] - a[0], dz = b[2] - a[2];
    return std::sqrt(dx * dx + dz * dz);
}

Vec3 ToVec(const float* p) { return {p[0], p[1], p[2]}; }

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
    if (ag->ncorners == 0 || !(ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END))
        d += Dist2D(prev, ag->corridor.getTarget());
    return d;
}

} // namespace

struct NavWorld::Impl {
    // The tile data is used in place by the mesh, so it is declared first and freed last.
    std::vector<std::vector<unsigned char>> tileData;
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtCrowd* crowd = nullptr;
    dtQueryFilter filter;
    int maxAgents = 256;
    float maxAgentRadius = 1.f;
    std::vector<NavMeshAgent*> agents;   // every enabled agent
    std::vector<NavMeshAgent*> byIndex;  // crowd index -> agent
    std::vector<NavMeshAgent*> queue;    // destinations waiting to be handed to the crowd
    std::size_t queueHead = 0;
    int onMesh = 0;
    NavBuildStats stats;

    ~Impl() { FreeMesh(); }
    void FreeMesh() {
        dtFreeCrowd(crowd);
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
        crowd = nullptr;
        query = nullptr;
        mesh = nullptr;
        tileData.clear();
    }

    dtCrowdAgentParams Params(const NavMeshAgent& a) const {
        dtCrowdAgentParams p;
        std::memset(&p, 0, sizeof(p));
        p.radius = a._radius;
        p.height = a._height;
        p.maxAcceleration = a._acceleration;
        p.maxSpeed = a._appliedSpeed < 0.f ? a._speed : a._appliedSpeed;
        p.collisionQueryRange = std::max(2.f, a._radius * 8.f);
        p.pathOptimizationRange = std::max(5.f, a._radius * 30.f);
        p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
        // Only an agent with somewhere to go steers round the others: an idle one (the
        // shepherd, moved by Move) must not sidestep by itself. Others still avoid it.
        if (a._avoidance != NavMeshAgent::Avoidance::None && a._hasDestination) {
            p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
            p.obstacleAvoidanceType = static_cast<unsigned char>(static_cast<int>(a._avoidance) - 1);
        }
        p.queryFilterType = 0;
        p.separationWeight = 0.f;
        p.userData = const_cast<NavMeshAgent*>(&a);
        return p;
    }

    float WantedSpeed(const NavMeshAgent& a) const {
        if (a._stopped) return 0.f;
        if (!a._hasDestination || a._queued || a._crowdIndex < 0) return a._speed;
        const dtCrowdAgent* ag = crowd->getAgent(a._crowdIndex);
        if (ag->targetState != DT_CROWDAGENT_TARGET_VALID) return a._speed;
        // Brake so as to come to rest at the stopping point, planned a little gentler than the
        // acceleration allows since the crowd's velocity trails its target by a step.
        const float left = a._remaining - std::max(a._stoppingDistance, kArriveSlack);
        const float brake = std::sqrt(2.f * kBrakeShare * a._acceleration * std::max(left, 0.f));
        return std::min(a._speed, std::max(brake, std::min(a._speed, kCreepSpeed)));
    }

    void Enqueue(NavMeshAgent& a) {
        if (a._queued) return;
        a._queued = true;
        queue.push_back(&a);
    }

    void Dequeue(NavMeshAgent& a) {
        if (!a._queued) return;
        for (std::size_t i = queueHead; i < queue.size(); ++i)
            if (queue[i] == &a) queue[i] = nullptr;
        a._queued = false;
    }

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
        if (!FindNearest(p, ext, ref, nearest) && wide) {
            const Aabb& b = stats.bounds;
            const float reach = (pos - b.center).magnitude() + b.extents.magnitude();
            ext[0] = ext[2] = reach;
            ext[1] = reach + extents.y;
            FindNearest(p, ext, ref, nearest);
        }
        if (!ref) return false;
        a._appliedSpeed = -1.f;
        dtCrowdAgentParams params = Params(a);
        const int idx = crowd->addAgent(nearest, &params);
        if (idx < 0) return false;
        a._crowdIndex = idx;
        byIndex[static_cast<std::size_t>(idx)] = &a;
        ++onMesh;
        const Vec3 at = ToVec(crowd->getAgent(idx)->npos);
        a.transform().SetPosition(at);
        a._lastPosition = at;
        if (a._hasDestination) Enqueue(a);
        return true;
    }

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
        dtFreeCrowd(crowd);
        crowd = nullptr;
        onMesh = 0;
        byIndex.assign(static_cast<std::size_t>(maxAgents), nullptr);
        queue.reserve(static_cast<std::size_t>(maxAgents) * 2);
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
        for (NavMeshAgent* a : agents) Place(*a, a->transform().position(), placement, wide && a->_wasOnMesh);
    }
};

NavWorld::NavWorld(Scene& scene) : SceneSystem(scene), _impl(std::make_unique<Impl>()) {}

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
    _impl->maxAgents = std::max(count, static_cast<int>(_impl->agents.size()));
    if (_impl->mesh) _impl->RemakeCrowd(false, placementExtents);
}

float NavWorld::maxAgentRadius() const { return _impl->maxAgentRadius; }

void NavWorld::SetMaxAgentRadius(float metres) {
    if (!std::isfinite(metres) || metres <= 0.f) {
        Log::Diag("NavWorld: maxAgentRadius " + std::to_string(metres) + " must be above 0; kept " +
                  std::to_string(_impl->maxAgentRadius));
        return;
    }
    if (metres == _impl->maxAgentRadius) return;
    _impl->maxAgentRadius = metres;
    if (_impl->mesh) _impl->RemakeCrowd(false, placementExtents);
}

bool NavWorld::Build(const NavMeshSurface& source) {
    const auto started = std::chrono::steady_clock::now();
    const std::string owner = "NavMeshSurface '" + source.gameObject().name + "'";
    const NavBuildSettings settings = source.settings.Validated(owner);

    NavBuildInput input;
    input.referenceY = source.transform().position().y;
    input.ground.push_back(source.WorldCorners());
    for (NavMeshSurface* s : scene().FindObjectsOfType<NavMeshSurface>())
        if (s != &source && s->isActiveAndEnabled()) input.ground.push_back(s->WorldCorners());
    for (NavMeshObstacleArea* o : scene().FindObjectsOfType<NavMeshObstacleArea>())
        if (o->isActiveAndEnabled()) input.obstacles.push_back(o->WorldCorners());

    NavBuildResult result;
    if (!NavMeshBuilder::Build(settings, input, result)) {
        Log::Diag(owner + ": navigation mesh build failed: " + result.error);
        return false;
    }

    std::vector<std::vector<unsigned char>> data;
    dtNavMesh* mesh = nullptr;
    if (!result.tiles.empty()) {
        mesh = dtAllocNavMesh();
        dtNavMeshParams params;
        std::memset(&params, 0, sizeof(params));
        params.orig[0] = result.origin.x;
        params.orig[1] = result.origin.y;
        params.orig[2] = result.origin.z;
        params.tileWidth = result.tileWorldSize;
        params.tileHeight = result.tileWorldSize;
        params.maxTiles = static_cast<int>(dtNextPow2(static_cast<unsigned>(result.tilesX * result.tilesZ)));
        params.maxPolys = static_cast<int>(dtNextPow2(static_cast<unsigned>(std::max(1, result.maxPolygonsPerTile))));
        bool ok = mesh && dtStatusSucceed(mesh->init(&params));
        data.reserve(result.tiles.size());
        for (auto& t : result.tiles) {
            if (!ok) break;
            data.push_back(std::move(t.data));
            auto& d = data.back();
            ok = dtStatusSucceed(mesh->addTile(d.data(), static_cast<int>(d.size()), 0, 0, nullptr));
        }
        if (!ok) {
            Log::Diag(owner + ": Detour refused the navigation mesh (" + std::to_string(result.tilesX) + " x " +
                      std::to_string(result.tilesZ) + " tiles, " + std::to_string(result.maxPolygonsPerTile) +
                      " polygons per tile); try a larger tileSize or cellSize");
            dtFreeNavMesh(mesh);
            return false;
        }
    }

    // Agents leave the old crowd where they stand; their transforms keep their places.
    Impl& m = *_impl;
    for (NavMeshAgent* a : m.agents) {
        a->_wasOnMesh = a->_crowdIndex >= 0;
        a->_crowdIndex = -1;
        a->_queued = false;
    }
    m.queue.clear();
    m.queueHead = 0;
    m.FreeMesh();
    m.tileData = std::move(data);
    m.mesh = mesh;
    if (mesh) {
        m.query = dtAllocNavMeshQuery();
        if (!m.query || dtStatusFailed(m.query->init(mesh, kQueryNodes))) {
            Log::Diag(owner + ": the navigation query could not be made");
            m.FreeMesh();
        }
    }
    m.stats.tiles = static_cast<int>(m.tileData.size());
    m.stats.polygons = result.polygons;
    m.stats.bounds = result.bounds;
    m.RemakeCrowd(true, placementExtents);
    m.stats.milliseconds =
        std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - started).count();
    return true;
}

void NavWorld::Clear() {
    Impl& m = *_impl;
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
    const float e[3] = {0.001f, std::max(0.f, verticalTolerance), 0.001f};
    float nearest[3];
    dtPolyRef ref = 0;
    bool over = false;
    _impl->query->findNearestPoly(p, e, &_impl->filter, &ref, nearest, &over);
    return ref != 0 && over && std::fabs(nearest[1] - point.y) <= verticalTolerance;
}

int NavWorld::agentCount() const { return static_cast<int>(_impl->agents.size()); }
int NavWorld::agentsOnMesh() const { return _impl->onMesh; }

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
        m.maxAgents = std::max(m.maxAgents * 2, static_cast<int>(m.agents.size()));
        if (m.mesh) m.RemakeCrowd(false, placementExtents);
        return;
    }
    m.Place(a, a._lastPosition, placementExtents, false);
}

void NavWorld::RemoveAgent(NavMeshAgent& a) {
    Impl& m = *_impl;
    if (a._world != this) return;
    m.Dequeue(a);
    m.Unplace(a);
    const std::size_t slot = static_cast<std::size_t>(a._slot);
    if (slot < m.agents.size() && m.agents[slot] == &a) {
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
    if (a._crowdIndex >= 0) ApplyParameters(a);
}

void NavWorld::MoveAgent(NavMeshAgent& a, Vec3 offset) {
    Impl& m = *_impl;
    if (a._crowdIndex < 0 || !m.crowd) return;
    dtCrowdAgent* ag = m.crowd->getEditableAgent(a._crowdIndex);
    const Vec3 from = ToVec(ag->npos);
    const float length = std::sqrt(offset.x * offset.x + offset.z * offset.z);
    const int steps = std::clamp(static_cast<int>(std::ceil(length / kMoveStep)), 1, 64);
    const Vec3 step = offset / static_cast<float>(steps);
    for (int i = 0; i < steps; ++i) {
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
    if (!m.FindNearest(p, e, ref, nearest)) return false;
    m.Dequeue(a);
    m.Unplace(a);
    return m.Place(a, ToVec(nearest), placementExtents, false);
}

void NavWorld::ApplyParameters(NavMeshAgent& a) {
    Impl& m = *_impl;
    if (a._crowdIndex < 0 || !m.crowd) return;
    a._appliedSpeed = m.WantedSpeed(a);
    dtCrowdAgentParams p = m.Params(a);
    m.crowd->updateAgentParameters(a._crowdIndex, &p);
}

bool NavWorld::PathPending(const NavMeshAgent& a) const {
    if (a._queued) return true;
    if (a._crowdIndex < 0 || !_impl->crowd || !a._hasDestination) return false;
    return Pending(_impl->crowd->getAgent(a._crowdIndex));
}

void NavWorld::PreLateUpdate(float dt) {
    Impl& m = *_impl;
    if (!m.crowd || dt <= 0.f) return;

    // Agents whose transform was moved by hand go where they were put.
    for (std::size_t i = 0; i < m.agents.size(); ++i) {
        NavMeshAgent& a = *m.agents[i];
        const Vec3 p = a.transform().position();
        if ((p - a._lastPosition).sqrMagnitude() <= 1e-8f) continue;
        a._lastPosition = p;
        if (a._crowdIndex >= 0) m.Unplace(a);
        m.Place(a, p, placementExtents, false);
    }

    // Hand the oldest waiting destinations to the crowd.
    int budget = std::max(1, maxPathRequestsPerFrame);
    const float ext[3] = {destinationExtents.x, destinationExtents.y, destinationExtents.z};
    while (budget > 0 && m.queueHead < m.queue.size()) {
        NavMeshAgent* a = m.queue[m.queueHead++];
        if (!a) continue;
        a->_queued = false;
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
        a->_remaining = Dist2D(m.crowd->getAgent(a->_crowdIndex)->npos, nearest);
        ApplyParameters(*a);
        --budget;
    }
    if (m.queueHead == m.queue.size()) {
        m.queue.clear();
        m.queueHead = 0;
    } else if (m.queueHead > m.queue.size() / 2) {
        m.queue.erase(m.queue.begin(), m.queue.begin() + static_cast<std::ptrdiff_t>(m.queueHead));
        m.queueHead = 0;
    }

    // Brakes (and stops) change the top speed the crowd steers with.
    for (NavMeshAgent* a : m.agents) {
        if (a->_crowdIndex < 0) continue;
        const float want = m.WantedSpeed(*a);
        if (std::fabs(want - a->_appliedSpeed) <= 1e-4f) continue;
        a->_appliedSpeed = want;
        dtCrowdAgentParams p = m.Params(*a);
        m.crowd->updateAgentParameters(a->_crowdIndex, &p);
    }

    // Detour's crowd searches its path queue for a fixed 100 steps per update; give it the
    // rest of the budget first, so paths that finish now are picked up by this update.
    const int extra = maxPathIterationsPerFrame - kCrowdQueueIterations;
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
        a->_velocity = steer + a->_moved * invDt;
        a->_moved = Vec3{};

        const Vec3 flat{steer.x, 0.f, steer.z};
        if (a->updateRotation && flat.sqrMagnitude() > kTurnMinSpeed * kTurnMinSpeed)
            t.SetRotation(Quat::RotateTowards(t.rotation(), Quat::LookRotation(flat), a->_angularSpeed * dt));

        if (!a->_hasDestination || a->_queued) continue;
        if (ag->targetState == DT_CROWDAGENT_TARGET_NONE || ag->targetState == DT_CROWDAGENT_TARGET_FAILED) {
            a->_hasDestination = false;  // Detour gave up on it
            ApplyParameters(*a);
            continue;
        }
        a->_remaining = Pending(ag) ? Dist2D(ag->npos, ag->targetPos) : Remaining(ag);
        if (ag->targetState == DT_CROWDAGENT_TARGET_VALID &&
            a->_remaining <= std::max(a->_stoppingDistance, kArriveSlack)) {
            m.crowd->resetMoveTarget(a->_crowdIndex);
            dtVset(ag->vel, 0.f, 0.f, 0.f);
            dtVset(ag->nvel, 0.f, 0.f, 0.f);
            dtVset(ag->dvel, 0.f, 0.f, 0.f);
            a->_velocity = Vec3{};
            a->_hasDestination = false;
            ApplyParameters(*a);
        }
    }
}

} // namespace meadow
