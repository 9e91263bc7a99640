// What a house upgrade costs the grass field. For a house level L the field is
// 20 x 20 m grown by a tenth per level, at the default 0.5 m between points:
//   BM_GrowOneLevel/L     ModifySize from level L to L + 1: new strips only, then the
//                         re-upload of every point and the rebuilt grid
//   BM_FillFromEmpty/L    ModifySize of level L + 1 into an empty field
// Lattice work (placing points) should follow the added strips, so grow/fill there is about
// added/total; the re-upload and the grid follow the whole field by design. The callgrind
// mode separates the two: bench/land_callgrind.sh build-dir prints both ratios.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "engine/app/FrameLoop.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "src/grass/GrassField.h"
#include "src/grass/GridManager.h"

#include "support/Callgrind.h"

namespace meadow {
namespace {

constexpr Vec2 kMinLand{20.f, 20.f};
constexpr float kFactor = 0.1f;
Vec2 LandAt(int level) { return kMinLand + kMinLand * kFactor * static_cast<float>(level); }

struct Field {
    std::unique_ptr<Scene> scene = std::make_unique<Scene>("grass bench");
    GrassField* grass = nullptr;
    Field() {
        Time::Reset();
        Scene::SetActive(scene.get());
        scene->CreateObject("Grid")->AddComponent<GridManager>([](GridManager& g) { g._cellSize = 1.f; });
        grass = scene->CreateObject("Grass")->AddComponent<GrassField>();
        grass->Init();
    }
    ~Field() {
        scene.reset();
        Scene::SetActive(nullptr);
    }
};

void GrowOneLevel(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    int added = 0, total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto field = std::make_unique<Field>();
        field->grass->ModifySize(LandAt(level));
        const int before = field->grass->vertexCount();
        state.ResumeTiming();
        field->grass->ModifySize(LandAt(level + 1));
        state.PauseTiming();
        added = field->grass->vertexCount() - before;
        total = field->grass->vertexCount();
        field.reset();
        state.ResumeTiming();
    }
    state.counters["points_added"] = added;
    state.counters["points"] = total;
}
BENCHMARK(GrowOneLevel)->Arg(5)->Arg(20)->Arg(50)->Unit(benchmark::kMillisecond);

void FillFromEmpty(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    int total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto field = std::make_unique<Field>();
        state.ResumeTiming();
        field->grass->ModifySize(LandAt(level + 1));
        state.PauseTiming();
        total = field->grass->vertexCount();
        field.reset();
        state.ResumeTiming();
    }
    state.counters["points"] = total;
}
BENCHMARK(FillFromEmpty)->Arg(5)->Arg(20)->Arg(50)->Unit(benchmark::kMillisecond);

#ifdef MEADOW_CALLGRIND
// One growth and one fill per level, each collected alone and dumped under its label
// ("grow-L" / "fill-L"); land_callgrind.sh reads the totals and the lattice's own share.
int RunUnderCallgrind() {
    for (int level : {5, 20, 50}) {
        {
            Field f;
            f.grass->ModifySize(LandAt(level));
            CALLGRIND_TOGGLE_COLLECT;
            f.grass->ModifySize(LandAt(level + 1));
            CALLGRIND_TOGGLE_COLLECT;
            CALLGRIND_DUMP_STATS_AT(("grow-" + std::to_string(level)).c_str());
        }
        {
            Field f;
            CALLGRIND_TOGGLE_COLLECT;
            f.grass->ModifySize(LandAt(level + 1));
            CALLGRIND_TOGGLE_COLLECT;
            CALLGRIND_DUMP_STATS_AT(("fill-" + std::to_string(level)).c_str());
        }
    }
    return 0;
}
#endif

}  // namespace
}  // namespace meadow

int main(int argc, char** argv) {
#ifdef MEADOW_CALLGRIND
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--callgrind") == 0) return meadow::RunUnderCallgrind();
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
