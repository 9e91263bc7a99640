// What a grazing herd costs per physics step. A herd of N sheep on a 40 x 40 meadow whose grass
// (a point every 0.5 m, regrowing after 3 s) is filed into 1 m cells, following a point that
// circles the meadow, as the herd follows the shepherd:
//   BM_HerdStep/N   the sheep's physics steps alone (grid lookup, eating, destination refresh)
//                   at 100, 500 and 1,000 sheep; the time per sheep (per_sheep) should stay
//                   flat, within 1.5x from 100 to 1,000
// Only the step is timed: a probe that runs first and one that runs last in every step read the
// clock and the allocation counter, and the rest of each frame (agents walking, the grass
// growing back) runs untimed. allocs_per_step counts the heap allocations made inside the step,
// meals_per_step the cells eaten in it and allocs_per_meal what each meal allocated.
//
// Wall time is noisy on a shared machine; bench/herd_callgrind.sh counts instructions instead.
// It runs this program as `HerdBench --callgrind` under
//   valgrind --tool=callgrind --collect-atstart=no
// where the probes switch collection on for the herd's step only and one labelled total is
// dumped per herd size; the script prints instructions per sheep and step and the ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/FrameLoop.h"
#include "engine/core/Log.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/nav/NavWorld.h"
#include "engine/render/Animator.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "src/grass/Cell.h"
#include "src/grass/GrassField.h"
#include "src/grass/GridManager.h"
#include "src/herd/Sheep.h"
#include "src/herd/SheepManager.h"
#include "support/AllocCounter.h"
#include "support/BenchRandom.h"
#include "support/Callgrind.h"
#include "tests/support/SheepTemplate.h"

namespace meadow {
namespace {

constexpr float kSide = 40.f;
constexpr float kStep = 0.02f;

using bench::Rng;

using bench::Collect;
using bench::Dump;

// Brackets the herd's step: one is made before every sheep and one after, and fixed steps
// run in creation order.
struct StepClock {
    std::chrono::steady_clock::time_point started;
    double seconds = 0.0;
    std::uint64_t allocs = 0, allocsAtStart = 0;
    std::uint64_t steps = 0;
    bool measuring = false;
    bool callgrind = false;  // switch instruction counting on for the step only
};
class StepStart : public Component {
public:
    StepClock* clock = nullptr;
    void FixedUpdate() override {
        if (clock->callgrind) Collect(true);
        clock->allocsAtStart = bench::AllocationCount();
        clock->started = std::chrono::steady_clock::now();
    }
};
class StepEnd : public Component {
public:
    StepClock* clock = nullptr;
    void FixedUpdate() override {
        const auto now = std::chrono::steady_clock::now();
        const std::uint64_t allocs = bench::AllocationCount();
        if (clock->callgrind) Collect(false);
        if (!clock->measuring) return;
        clock->seconds += std::chrono::duration<double>(now - clock->started).count();
        clock->allocs += allocs - clock->allocsAtStart;
        ++clock->steps;
    }
};

// Circles the meadow's middle, as a shepherd walking about.
class Circler : public Component {
public:
    float angle = 0.f;
    void Update() override {
        angle += 0.4f * Time::deltaTime();
        transform().SetPosition({12.f * std::cos(angle), 0.f, -kSide * 0.5f + 12.f * std::sin(angle)});
    }
};

struct Meadow {
    std::unique_ptr<Scene> scene = std::make_unique<Scene>("herd bench");
    FrameLoop loop{scene.get()};
    StepClock clock;
    std::shared_ptr<SheepData> data = std::make_shared<SheepData>();
    Prefab sheepPrefab{"Sheep", [this](GameObject& root) { test::BuildSheep(root, data); }};
    GrassField* grass = nullptr;
    SheepManager* herd = nullptr;
    Rng rng{0x9e3779b97f4a7c15ull};

    explicit Meadow(int sheep) {
        // Without a game controller each AddSheep notes the missing instance; not wanted here.
        Log::SetGameSink([](const LogLine&) {});
        Time::Reset();
        Time::SetFixedFrameTime(kStep);
        Scene::SetActive(scene.get());
        // Sheep fill their stomachs in a few meals and are emptied again below, so they keep eating.
        data->stomachCapacity = 1e9f;
        scene->GetSystem<NavWorld>().SetMaxAgents(sheep + 8);
        scene->CreateObject("Step start")->AddComponent<StepStart>([&](StepStart& s) { s.clock = &clock; });
        scene->CreateObject("Grid")->AddComponent<GridManager>([](GridManager& g) { g._cellSize = 1.f; });
        grass = scene->CreateObject("Grass")->AddComponent<GrassField>([](GrassField& g) {
            g._gap = 0.5f;
            g._grassRegenerationTime = 3.f;
        });
        grass->Init();
        grass->ModifySize({kSide, kSide});
        GameObject* ground = scene->CreateObject("Ground");
        ground->transform().SetPosition({0.f, 0.f, -kSide * 0.5f});
        ground->transform().SetLocalScale({kSide, 1.f, kSide});
        ground->AddComponent<NavMeshSurface>()->BuildNavMesh();
        GameObject* follow = scene->CreateObject("Follow");
        follow->AddComponent<Circler>();
        herd = scene->CreateObject("Herd")->AddComponent<SheepManager>([&](SheepManager& m) {
            m._sheepTemplate = &sheepPrefab;
            m._sheepDefaultInterestTarget = &follow->transform();
        });
        for (int i = 0; i < sheep; ++i) {
            const float half = kSide * 0.5f - 1.f;
            herd->AddSheep(1, {rng.Range(-half, half), 0.f, -kSide * 0.5f + rng.Range(-half, half)}, Vec3::forward(),
                           false);
        }
        scene->CreateObject("Step end")->AddComponent<StepEnd>([&](StepEnd& s) { s.clock = &clock; });
    }
    ~Meadow() {
        scene.reset();
        Scene::SetActive(nullptr);
        Time::Reset();
        Log::ResetSinks();
    }
    void Frame() { loop.Frame(0.f); }
};

Meadow& Shared(int sheep) {
    static std::unique_ptr<Meadow> meadow;
    static int key = -1;
    if (!meadow || key != sheep) {
        meadow.reset();
        meadow = std::make_unique<Meadow>(sheep);
        key = sheep;
        // Warm: paths found, the grass grazed and growing back, every list at its working size.
        for (int i = 0; i < 600; ++i) meadow->Frame();
    }
    return *meadow;
}

double FoodEaten(const SheepManager& herd) {
    double sum = 0.0;
    for (const auto& s : herd.sheep()) sum += s->foodAmount();
    return sum;
}

void BM_HerdStep(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Meadow& m = Shared(n);
    m.clock = {};
    m.clock.measuring = true;
    const double foodBefore = FoodEaten(*m.herd);
    for (auto _ : state) {
        const double secondsBefore = m.clock.seconds;
        m.Frame();
        state.SetIterationTime(m.clock.seconds - secondsBefore);
    }
    m.clock.measuring = false;
    // Every meal is 2 food and one cell.
    const double meals = (FoodEaten(*m.herd) - foodBefore) / 2.0;
    const double steps = static_cast<double>(m.clock.steps);
    state.counters["sheep"] = n;
    state.counters["steps"] = steps;
    state.counters["per_sheep"] =
        benchmark::Counter(steps * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_step"] = static_cast<double>(m.clock.allocs) / steps;
    state.counters["meals_per_step"] = meals / steps;
    state.counters["allocs_per_meal"] = meals > 0.0 ? static_cast<double>(m.clock.allocs) / meals : 0.0;
}
BENCHMARK(BM_HerdStep)->Arg(100)->Arg(500)->Arg(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Where a meal's allocations come from: disabling one cell of the meadow starts the grass
// field's regrowth routine. Each iteration disables a standing cell; the routines run out in
// the untimed frames between batches.
void BM_CellDisable(benchmark::State& state) {
    Meadow& m = Shared(100);
    const Grid& grid = *GridManager::instance()->grid();
    std::uint64_t allocs = 0, disabled = 0;
    // Warm: every cell eaten once and grown back, so as many regrowth frames are kept as a
    // whole grazed meadow needs. What that first round cost is reported on its own.
    std::uint64_t coldAllocs = 0, coldDisabled = 0;
    for (const auto& cell : grid.cells)
        if (cell && cell->enabled) {
            const std::uint64_t before = bench::AllocationCount();
            cell->Disable();
            coldAllocs += bench::AllocationCount() - before;
            ++coldDisabled;
        }
    for (int i = 0; i < 200; ++i) m.Frame();
    std::size_t next = 0;
    for (auto _ : state) {
        Cell* cell = nullptr;
        for (std::size_t tries = 0; tries < grid.cells.size() && !cell; ++tries, next = (next + 1) % grid.cells.size())
            if (grid.cells[next] && grid.cells[next]->enabled) cell = grid.cells[next].get();
        if (!cell) {
            state.PauseTiming();
            for (int i = 0; i < 200; ++i) m.Frame();
            state.ResumeTiming();
            continue;
        }
        const std::uint64_t before = bench::AllocationCount();
        cell->Disable();
        allocs += bench::AllocationCount() - before;
        ++disabled;
    }
    state.counters["allocs_per_disable"] = disabled ? static_cast<double>(allocs) / static_cast<double>(disabled) : 0.0;
    state.counters["cold_allocs_per_disable"] =
        coldDisabled ? static_cast<double>(coldAllocs) / static_cast<double>(coldDisabled) : 0.0;
}
BENCHMARK(BM_CellDisable)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// Labels read by bench/herd_callgrind.sh: "herd-<n> steps=<n> sheep=<n> meals=<n>".
int RunCallgrind() {
    for (int n : {100, 500, 1000}) {
        Meadow& m = Shared(n);
        Dump("discard");
        m.clock = {};
        m.clock.measuring = true;
        m.clock.callgrind = true;
        const double foodBefore = FoodEaten(*m.herd);
        for (int i = 0; i < 100; ++i) m.Frame();
        m.clock.callgrind = false;
        const long meals = std::lround((FoodEaten(*m.herd) - foodBefore) / 2.0);
        Dump("herd-" + std::to_string(n) + " steps=" + std::to_string(m.clock.steps) + " sheep=" + std::to_string(n) +
             " meals=" + std::to_string(meals));
    }
    return 0;
}

}  // namespace
}  // namespace meadow

int main(int argc, char** argv) { return meadow::bench::BenchMain(argc, argv, meadow::RunCallgrind); }
