// Frame cost of the demo scene drawn headless at 540x960 (SDL's offscreen driver; llvmpipe on
// machines without a GPU). Each iteration is one whole frame (update, compute dispatch, shadow
// map, scene, particles) and waits for the GPU by reading a pixel back, so the figure is what
// a frame really takes, not the cost of queuing it.
//
// MEADOW_BENCH_SCREENSHOT=<path.png> writes the last benchmarked frame.
#include "engine/app/FrameLoop.h"
#include "engine/app/Platform.h"
#include "engine/core/Random.h"
#include "engine/render/Light.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screenshot.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "scenes/demo/DemoScene.h"
#include "support/AllocCounter.h"
#include "support/BenchScene.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

using namespace meadow;

struct DemoRun {
    std::unique_ptr<Platform> platform;
    std::unique_ptr<Scene> scene;
    FrameLoop loop;

    explicit DemoRun(bool shadows) {
        platform = bench::HeadlessPlatform();
        if (!platform) return;
        scene = bench::FreshScene("Demo");
        BuildDemoScene(*scene);
        if (!shadows)
            for (auto* l : scene->FindObjectsOfType<Light>()) l->shadows = false;
        loop.SetScene(scene.get());
        for (int i = 0; i < 30; ++i) Frame();  // shaders compiled, buffers sized, particles flowing
    }
    ~DemoRun() {
        loop.SetScene(nullptr);
        scene.reset();
        Scene::SetActive(nullptr);
    }
    void Frame() {
        loop.Frame(1.f / 60.f);
        // Reading a pixel waits for the frame's GPU work to finish.
        benchmark::DoNotOptimize(Screenshot::ReadPixels(0, 0, 1, 1));
        platform->Present();
    }
};

void DemoFrame(benchmark::State& state) {
    DemoRun run(state.range(0) != 0);
    if (!run.platform) {
        state.SkipWithError("no OpenGL 4.5 context (Platform::Create headless failed)");
        return;
    }
    const auto before = bench::AllocationCount();
    const auto beforeHere = bench::ThreadAllocationCount();
    for (auto _ : state) run.Frame();
    // Every thread (the driver's own included), and the game's thread alone; both include
    // the one-pixel read-back's vector.
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(bench::AllocationCount() - before), benchmark::Counter::kAvgIterations);
    state.counters["main_thread_allocs/frame"] = benchmark::Counter(
        static_cast<double>(bench::ThreadAllocationCount() - beforeHere), benchmark::Counter::kAvgIterations);
    const auto& stats = run.scene->GetSystem<RenderSystem>().lastFrame();
    state.counters["draws"] = stats.drawCalls;
    state.counters["shadowDraws"] = stats.shadowDrawCalls;
    state.counters["particles"] = stats.particles;
    state.SetLabel(state.range(0) ? "540x960, sun shadows" : "540x960, no shadows");
    if (const char* path = std::getenv("MEADOW_BENCH_SCREENSHOT")) Screenshot::Capture(path);
}
BENCHMARK(DemoFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
