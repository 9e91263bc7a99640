// What navigation costs. A wandering herd (every agent walks to a random point, and picks a
// new one when it gets there) on a meadow whose area grows with the herd, 3.6 m² per agent
// (60 x 60 at 1,000) with a 2 x 2 m obstacle every 100 m²:
//   BM_CrowdFrame/N              one whole frame at 100, 500, 1,000 and 2,000 agents; the
//                                per-agent time should stay flat (within 2x from 100 to 2,000)
//   BM_FiftyAgents/capacity      50 agents in a crowd made for 50 and for 2,000 (within 1.1x)
//   BM_EveryoneNewDestination/N  every agent told a new destination in one frame: the worst of
//                                the next 60 frames against the mean steady frame (within 2x)
//   BM_Rebuild/side              building the mesh of a side x side meadow, 10 to 100 m; the
//                                time per m² should stay about flat
// Warm frames must not allocate: see the allocs_per_frame counters.
//
// Wall time on a shared machine is noisy; bench/nav_callgrind.sh counts instructions instead.
// It runs this program as `NavBench --callgrind` under
//   valgrind --tool=callgrind --collect-atstart=no
// where the scenarios below switch collection on around the measured frames and dump one
// labelled total per phase (and per frame after the herd-wide order), then prints the ratios.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/FrameLoop.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshObstacleArea.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/nav/NavWorld.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "support/AllocCounter.h"
#include "support/AllocsPerIteration.h"

#include "support/BenchRandom.h"
#include "support/Callgrind.h"

namespace meadow {
namespace {

constexpr float kAreaPerAgent = 3.6f;
constexpr float kObstacleSpacing = 10.f;

using bench::Rng;

float SideFor(int agents) { return std::sqrt(kAreaPerAgent * static_cast<float>(agents)); }

// Walks to random points of the meadow, one after the other.
class Wanderer : public Component {
public:
    NavMeshAgent* agent = nullptr;
    Rng* rng = nullptr;
    float half = 0.f;
    void Update() override {
        if (!agent->hasPath()) SendSomewhere();
    }
    void SendSomewhere() { agent->SetDestination({rng->Range(-half, half), 0.f, rng->Range(-half, half)}); }
};

struct Meadow {
    std::unique_ptr<Scene> scene = std::make_unique<Scene>("nav bench");
    FrameLoop loop{scene.get()};
    NavMeshSurface* ground = nullptr;
    std::vector<Wanderer*> herd;
    Rng rng{0x9e3779b97f4a7c15ull};

    NavWorld& nav() { return scene->GetSystem<NavWorld>(); }

    Meadow(float side, int agents, int capacity) {
        Time::Reset();
        Time::SetFixedFrameTime(1.f / 60.f);
        Scene::SetActive(scene.get());
        nav().SetMaxAgents(capacity);
        GameObject* g = scene->CreateObject("ground");
        g->transform().SetLocalScale({side, 1.f, side});
        ground = g->AddComponent<NavMeshSurface>();
        const int cells = static_cast<int>(side / kObstacleSpacing);
        const float first = -0.5f * kObstacleSpacing * static_cast<float>(cells - 1);
        for (int i = 0; i < cells; ++i)
            for (int j = 0; j < cells; ++j) {
                GameObject* o = scene->CreateObject("obstacle");
                o->transform().SetPosition({first + kObstacleSpacing * static_cast<float>(i), 1.f,
                                            first + kObstacleSpacing * static_cast<float>(j)});
                o->transform().SetLocalScale({2.f, 2.f, 2.f});
                o->AddComponent<NavMeshObstacleArea>();
            }
        ground->BuildNavMesh();
        const float half = side * 0.5f - 1.f;
        for (int i = 0; i < agents; ++i) {
            Vec3 at;
            if (!nav().SamplePosition({rng.Range(-half, half), 0.f, rng.Range(-half, half)}, {3.f, 2.f, 3.f}, at))
                continue;
            GameObject* go = scene->CreateObject("sheep");
            go->transform().SetPosition(at);
            auto* agent = go->AddComponent<NavMeshAgent>([](NavMeshAgent& a) { a.SetSpeed(2.5f); });
            herd.push_back(go->AddComponent<Wanderer>([&](Wanderer& w) {
                w.agent = agent;
                w.rng = &rng;
                w.half = half;
            }));
        }
    }
    ~Meadow() {
        scene.reset();
        Scene::SetActive(nullptr);
        Time::Reset();
    }
    void Frame() { loop.Frame(0.f); }
    int Waiting() const {
        int n = 0;
        for (Wanderer* w : herd) n += w->agent->pathPending();
        return n;
    }
    // The herd's first orders all come in one frame and big herds take seconds to get their
    // paths (Detour's crowd takes at most 8 long searches a frame); run until no more than 2%
    // still wait, so the frames measured are the steady walk.
    void Settle(int limit = 3000) {
        for (int i = 0; i < limit; ++i) {
            Frame();
            if (i >= 120 && Waiting() * 50 <= static_cast<int>(herd.size())) return;
        }
    }
    void NewDestinationForEveryone() {
        for (Wanderer* w : herd) w->SendSomewhere();
    }
};

// Settling a big herd takes a while; the benchmarks of one size share one meadow.
Meadow& Shared(int agents, int capacity) {
    static std::unique_ptr<Meadow> meadow;
    static int key[2] = {-1, -1};
    if (!meadow || key[0] != agents || key[1] != capacity) {
        meadow.reset();
        meadow = std::make_unique<Meadow>(SideFor(agents), agents, capacity);
        meadow->Settle();
        key[0] = agents;
        key[1] = capacity;
    }
    return *meadow;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void ReportFrames(benchmark::State& state, Meadow& m, double allocsPerFrame) {
    const double frames = static_cast<double>(state.iterations());
    state.counters["agents"] = static_cast<double>(m.herd.size());
    // How much of the herd was walking, and how much waited for a path, at the end.
    int moving = 0, waiting = 0;
    for (Wanderer* w : m.herd) {
        moving += w->agent->velocity().magnitude() > 0.1f;
        waiting += w->agent->pathPending();
    }
    state.counters["moving"] = moving;
    state.counters["waiting"] = waiting;
    state.counters["allocs_per_frame"] = allocsPerFrame;
    state.counters["per_agent"] = benchmark::Counter(frames * static_cast<double>(m.herd.size()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_CrowdFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Meadow& m = Shared(n, n);
    ReportFrames(state, m, bench::AllocsPerIteration(state, [&] { m.Frame(); }));
}
BENCHMARK(BM_CrowdFrame)->Arg(100)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_FiftyAgents(benchmark::State& state) {
    Meadow& m = Shared(50, static_cast<int>(state.range(0)));
    ReportFrames(state, m, bench::AllocsPerIteration(state, [&] { m.Frame(); }));
    state.counters["capacity"] = m.nav().maxAgents();
}
BENCHMARK(BM_FiftyAgents)->ArgName("capacity")->Arg(50)->Arg(2000)->Unit(benchmark::kMicrosecond);

// One iteration: 60 steady frames, the order to everyone, and the 60 frames after it (the
// 2,000 requests take 63 frames to hand over at 32 a frame).
void BM_EveryoneNewDestination(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Meadow& m = Shared(n, n);
    double steadySum = 0.0, steadyWorst = 0.0, afterWorst = 0.0;
    int steadyFrames = 0;
    std::uint64_t allocs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        m.Settle();
        state.ResumeTiming();
        for (int i = 0; i < 60; ++i) {
            const auto t = std::chrono::steady_clock::now();
            m.Frame();
            const double s = Seconds(t);
            steadySum += s;
            steadyWorst = std::max(steadyWorst, s);
            ++steadyFrames;
        }
        m.NewDestinationForEveryone();
        const auto before = bench::AllocationCount();
        for (int i = 0; i < 60; ++i) {
            const auto t = std::chrono::steady_clock::now();
            m.Frame();
            afterWorst = std::max(afterWorst, Seconds(t));
        }
        allocs += bench::AllocationCount() - before;
    }
    const double steadyMean = steadySum / steadyFrames;
    state.counters["steady_ms"] = steadyMean * 1e3;
    state.counters["steady_worst_ms"] = steadyWorst * 1e3;
    state.counters["after_order_worst_ms"] = afterWorst * 1e3;
    state.counters["worst_over_steady"] = afterWorst / steadyMean;
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / (60.0 * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_EveryoneNewDestination)->Arg(1000)->Arg(2000)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_Rebuild(benchmark::State& state) {
    const float side = static_cast<float>(state.range(0));
    Meadow m(side, 0, 16);
    for (auto _ : state) m.ground->BuildNavMesh();
    state.counters["m2"] = side * side;
    state.counters["per_m2"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * side * side,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["polygons"] = m.nav().lastBuild().polygons;
    state.counters["tiles"] = m.nav().lastBuild().tiles;
}
BENCHMARK(BM_Rebuild)->Arg(10)->Arg(20)->Arg(40)->Arg(70)->Arg(100)->Unit(benchmark::kMillisecond);

// --- Instruction counts under callgrind ---------------------------------------------------

using bench::Collect;
using bench::Dump;

// Labels read by bench/nav_callgrind.sh: "<scenario> frames=<n> agents=<n>".
void MeasureFrames(Meadow& m, const std::string& scenario, int frames) {
    Dump("discard");
    Collect(true);
    for (int i = 0; i < frames; ++i) m.Frame();
    Collect(false);
    Dump(scenario + " frames=" + std::to_string(frames) + " agents=" + std::to_string(m.herd.size()));
}

int RunCallgrindScenarios(const std::string& only) {
    auto wanted = [&](const char* name) { return only.empty() || only == name; };
    if (wanted("crowd"))
        for (int n : {100, 500, 1000, 2000}) {
            Meadow m(SideFor(n), n, n);
            m.Settle();
            MeasureFrames(m, "crowd-" + std::to_string(n), 30);
        }
    if (wanted("capacity"))
        for (int capacity : {50, 2000}) {
            Meadow m(SideFor(50), 50, capacity);
            m.Settle();
            MeasureFrames(m, "fifty-in-" + std::to_string(capacity), 120);
        }
    if (wanted("order")) {
        const int n = 2000;
        Meadow m(SideFor(n), n, n);
        m.Settle();
        MeasureFrames(m, "steady-2000", 30);
        m.NewDestinationForEveryone();
        for (int i = 0; i < 90; ++i) MeasureFrames(m, "after-order-" + std::to_string(i), 1);
    }
    if (wanted("rebuild"))
        for (int side : {10, 20, 40, 70, 100}) {
            Meadow m(static_cast<float>(side), 0, 16);
            Dump("discard");
            Collect(true);
            m.ground->BuildNavMesh();
            Collect(false);
            Dump("rebuild-" + std::to_string(side) + " m2=" + std::to_string(side * side));
        }
    return 0;
}

} // namespace
} // namespace meadow

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--callgrind", 11) == 0)
            return meadow::RunCallgrindScenarios(argv[i][11] == '=' ? argv[i] + 12 : "");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
