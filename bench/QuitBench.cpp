// What quitting costs: the scene taken apart (OnDisable and OnDestroy on every component, the
// systems letting go of bodies, agents and renderers, every object freed), per object.
//   BM_QuitMeadow/N   the assembled meadow (no rendering) with sheep added until it holds
//                     about N objects, at 1,000 and 8,000; the herd is raised past its ceiling
//                     here, since what is measured is the teardown, not the game
//   BM_QuitFlat/N     a bare scene of N/2 root objects, each with a child, and on each a
//                     component with per-frame hooks and a routine: the scene's own lists
//                     and trees alone
// per_object should stay flat: 8,000 objects against 1,000 within 1.3x. In the bare scene
// freeing is most of the cost, and at 8,000 objects glibc's free also folds its small-block
// lists together once the scene's own lists pass 64 KiB, which reads as about 1.3x there
// while the scene's own work stays at 1.00x.
//
// Wall time is noisy on a shared machine; bench/quit_callgrind.sh counts instructions instead.
// It runs this program as `QuitBench --callgrind` under
//   valgrind --tool=callgrind --collect-atstart=no
// where collection is on only while the scene is taken apart, one labelled total a size.
#include <benchmark/benchmark.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Routine.h"
#include "engine/scene/Scene.h"
#include "src/herd/SheepManager.h"
#include "support/Callgrind.h"
#include "support/MeadowRig.h"

namespace meadow {
namespace {

using bench::Collect;
using bench::Dump;

// A meadow of about `objects` objects, its sheep past their first frames.
std::unique_ptr<bench::MeadowRig> MeadowOf(int objects) {
    auto rig = std::make_unique<bench::MeadowRig>(0, 0, false);
    if (!rig->platform) return rig;
    SheepManager* herd = SheepManager::instance();
    if (!herd) return rig;
    herd->_maxSheep = INT_MAX;
    const std::size_t before = rig->scene->objectCount();
    herd->AddSheep(1, Vec3{0.f, 0.f, -10.f}, Vec3{0.f, -1.f, 0.f}, false);
    const std::size_t perSheep = std::max<std::size_t>(1, rig->scene->objectCount() - before);
    const std::size_t want = static_cast<std::size_t>(objects);
    if (rig->scene->objectCount() < want) {
        const auto more = static_cast<int>((want - rig->scene->objectCount()) / perSheep);
        herd->AddSheep(more, Vec3{0.f, 0.f, -10.f}, Vec3{0.f, -1.f, 0.f}, false);
    }
    rig->walking = false;
    for (int i = 0; i < 3; ++i) rig->Frame();
    return rig;
}

// Per-frame hooks and a routine waiting, as most of a game's components have.
class Busy : public Component {
public:
    void Start() override { StartRoutine(Idle()); }
    void Update() override {}
    void LateUpdate() override {}

private:
    Routine Idle() {
        for (;;) co_await Wait(60.f);
    }
};

std::unique_ptr<Scene> FlatOf(int objects) {
    auto scene = std::make_unique<Scene>("flat");
    for (int i = 0; i < objects / 2; ++i) {
        GameObject* root = scene->CreateObject("root");
        root->AddComponent<Busy>();
        scene->CreateObject("child", &root->transform())->AddComponent<Busy>();
    }
    scene->RunPendingStarts();
    scene->RunEndOfFrame();
    return scene;
}

void BM_QuitFlat(benchmark::State& state) {
    double seconds = 0.0;
    std::size_t objects = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = FlatOf(static_cast<int>(state.range(0)));
        objects = scene->objectCount();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        scene.reset();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["objects"] = static_cast<double>(objects);
    state.counters["per_object_ns"] = seconds * 1e9 / static_cast<double>(state.iterations()) /
                                      static_cast<double>(std::max<std::size_t>(1, objects));
}
BENCHMARK(BM_QuitFlat)->Arg(1000)->Arg(8000)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_QuitMeadow(benchmark::State& state) {
    LogCapture quiet;
    double seconds = 0.0;
    std::size_t objects = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto rig = MeadowOf(static_cast<int>(state.range(0)));
        if (!rig->platform) {
            state.SkipWithError("no platform");
            return;
        }
        objects = rig->scene->objectCount();
        rig->loop.SetScene(nullptr);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        rig->scene.reset();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["objects"] = static_cast<double>(objects);
    state.counters["per_object_ns"] = seconds * 1e9 / static_cast<double>(state.iterations()) /
                                      static_cast<double>(std::max<std::size_t>(1, objects));
}
BENCHMARK(BM_QuitMeadow)->Arg(1000)->Arg(8000)->Iterations(2)->Unit(benchmark::kMillisecond);

// Labels read by bench/quit_callgrind.sh: "quit-<n> objects=<n>", "flat-<n> objects=<n>".
int RunCallgrind() {
    LogCapture quiet;
    for (int n : {1000, 8000}) {
        auto scene = FlatOf(n);
        const std::size_t objects = scene->objectCount();
        Dump("discard");
        Collect(true);
        scene.reset();
        Collect(false);
        Dump("flat-" + std::to_string(n) + " objects=" + std::to_string(objects));
    }
    for (int n : {1000, 8000}) {
        auto rig = MeadowOf(n);
        if (!rig->platform) return 1;
        const std::size_t objects = rig->scene->objectCount();
        rig->loop.SetScene(nullptr);
        Dump("discard");
        Collect(true);
        rig->scene.reset();
        Collect(false);
        Dump("quit-" + std::to_string(n) + " objects=" + std::to_string(objects));
    }
    return 0;
}

}  // namespace
}  // namespace meadow

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--callgrind") == 0) return meadow::RunCallgrind();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
