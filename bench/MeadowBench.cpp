// Whole frames of the assembled meadow, headless at 540x960 (llvmpipe on machines without a
// GPU) and with no rendering at all, at house levels 0, 10 and 30 with 10, 50 and 200 sheep.
// The shepherd walks a slow circle so the herd follows and grazes. Each iteration is one
// frame and, when drawing, waits for the rasteriser. Reported: the median
// and 95th-percentile frame, draw calls (shadow pass apart, and those of them instanced) and
// the triangles submitted in both passes, as the renderer counts them.
//
// MEADOW_BENCH_SCREENSHOT=<path.png> writes the last frame of the first drawn case.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/app/FrameLoop.h"
#include "engine/app/Platform.h"
#include "engine/app/Services.h"
#include "engine/core/Random.h"
#include "engine/render/GraphicsBuffer.h"
#include "engine/render/Mesh.h"
#include "engine/render/Quality.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screenshot.h"
#include "engine/save/SaveStore.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "scenes/meadow/MeadowScene.h"
#include "scenes/tuning/MeadowTuning.h"
#include "src/core/DisplayBase.h"
#include "src/game/GameManager.h"
#include "src/game/UIManager.h"
#include "src/grass/GrassRenderer.h"
#include "src/player/AgentMovement.h"
#include "support/MeadowRig.h"

namespace {

using namespace meadow;

// The rig, a little further on: shaders compiled, buffers sized, the herd on its way.
struct MeadowRun : bench::MeadowRig {
    MeadowRun(int houseLevel, int sheep, bool draw) : MeadowRig(houseLevel, sheep, draw) {
        if (platform)
            for (int i = 0; i < 120; ++i) Frame();
    }
    // Triangles handed to the GPU in one more frame, both passes, as the renderer counts
    // them (the grass's read back from its indirect arguments).
    long long Triangles() {
        RenderSystem& r = scene->GetSystem<RenderSystem>();
        r.countIndirectTriangles = true;
        Frame();
        r.countIndirectTriangles = false;
        return r.lastFrame().triangles + r.lastFrame().shadowTriangles;
    }
};

constexpr int kWarmUpFrames = 60;

void MeadowFrame(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    const int sheep = static_cast<int>(state.range(1));
    const bool draw = state.range(2) != 0;
    // MEADOW_BENCH_QUALITY=low|medium|high|auto (default high); auto adapts from the frames.
    const char* quality = std::getenv("MEADOW_BENCH_QUALITY");
    Quality::SetMode(Quality::Parse(quality ? quality : "high").value_or(Quality::Mode::High));
    MeadowRun run(level, sheep, draw);
    if (!run.platform) {
        state.SkipWithError("no platform (Platform::Create failed)");
        return;
    }
    // One frame, its time handed to the quality governor as the game does.
    auto frame = [&run] {
        const auto start = std::chrono::steady_clock::now();
        run.Frame();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        Quality::AddFrameTime(ms);
        return ms;
    };
    // Untimed first frames: the shaders compile and `auto` finds its tier (it leaves the
    // starting one within a few dozen frames), so the timed ones are the steady play's.
    for (int i = 0; i < kWarmUpFrames; ++i) frame();
    std::vector<double> ms;
    ms.reserve(256);
    for (auto _ : state) ms.push_back(frame());
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
    const auto& stats = run.scene->GetSystem<RenderSystem>().lastFrame();
    state.counters["draws"] = stats.drawCalls;
    state.counters["shadowDraws"] = stats.shadowDrawCalls;
    if (draw) state.counters["triangles"] = static_cast<double>(run.Triangles());
    state.counters["instancedDraws"] = stats.instancedDraws;
    state.SetLabel(std::string(draw ? "headless 540x960 " : "null ") + Quality::Name(Quality::tier()));
    static bool shot = false;
    if (const char* path = std::getenv("MEADOW_BENCH_SCREENSHOT"); path && draw && !shot) {
        Screenshot::Capture(path);
        shot = true;
    }
}
BENCHMARK(MeadowFrame)
    ->ArgsProduct({{0, 10, 30}, {10, 50, 200}, {1, 0}})
    ->ArgNames({"level", "sheep", "draw"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(120);

} // namespace

BENCHMARK_MAIN();
