// The meadow's grass per frame, headless at 540x960 (llvmpipe where there is no GPU), for a
// 20 by 20 and a 60 by 60 field seen from the game's follow camera (behind and above the
// middle of the field). Each iteration is a whole frame and waits for the GPU by reading a
// pixel back. Counters: the field's points, the points the kernel is dispatched over, the
// points inside the view's footprint and the fade distance (counted on the CPU the way the
// kernel decides), the triangles the kernel appended, and their ratio to 36 per point in view
// (the most a point may grow).
//
// GrassFrame/size:0 is the same scene without grass, for the cost the grass adds.
// kernelOnly:1 grows the blades but draws none, for the kernel's share of the frame.
// gles:1 runs the gles renderer, where one instanced draw builds the blades in the vertex
// shader from the points in view (points_drawn: the instances handed over; triangles: what
// the draw submits, blades that do not grow included).
// segments: the near blades' segments (the renderer's segmentsPerBlade).
// MEADOW_BENCH_SCREENSHOT=<dir> writes the last drawn frame of each size there.
#include "engine/app/FrameLoop.h"
#include "engine/app/Platform.h"
#include "engine/core/Random.h"
#include "engine/render/Camera.h"
#include "engine/render/ComputeShader.h"
#include "engine/render/GraphicsBuffer.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screenshot.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "src/grass/GrassField.h"
#include "src/grass/GrassRenderer.h"
#include "src/grass/GridManager.h"
#include "support/AllocCounter.h"
#include "support/BenchScene.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace meadow;

// The follow camera's offset from the point it looks at.
const Vec3 kCameraOffset{0.f, 24.f, 22.f};

struct GrassRun {
    std::unique_ptr<Platform> platform;
    std::unique_ptr<Scene> scene;
    FrameLoop loop;
    GrassField* field = nullptr;
    GrassRenderer* renderer = nullptr;
    Camera* camera = nullptr;

    // Without `gpu` there is no GL at all: the frame is the game's CPU side alone.
    GrassRun(float size, bool gpu, RenderBackend backend = RenderBackend::GL, int segments = 5) {
        if (gpu) {
            platform = bench::HeadlessPlatform(false, backend);
            if (!platform) return;
        }
        scene = bench::FreshScene("Grass");

        RenderSystem& render = scene->GetSystem<RenderSystem>();
        const Rgba sky{0.62f, 0.8f, 0.95f, 1.f};
        render.settings.fog = true;
        render.settings.fogColor = sky;
        render.settings.fogStartDistance = 30.f;
        render.settings.fogEndDistance = 70.f;
        render.settings.ambientLight = Rgba(0.42f, 0.45f, 0.5f);
        const float length = size > 0.f ? size : 20.f;
        const Vec3 target{0.f, 0.f, -length * 0.5f};
        GameObject* cam = scene->CreateObject("Main Camera");
        cam->tag = "MainCamera";
        cam->transform().SetPosition(target + kCameraOffset);
        cam->transform().LookAt(target);
        camera = cam->AddComponent<Camera>([&](Camera& c) {
            c.backgroundColor = sky;
            c.farClipPlane = 200.f;
        });
        GameObject* sun = scene->CreateObject("Sun");
        sun->transform().SetEulerAngles({50.f, -35.f, 0.f});
        sun->AddComponent<Light>([](Light& l) { l.intensity = 0.85f; });
        MeshBuilder ground;
        ground.AddBox({0.f, -0.05f, target.z}, {length + 20.f, 0.1f, length + 20.f}, Rgba(0.36f, 0.42f, 0.2f));
        GameObject* g = scene->CreateObject("Ground");
        g->AddComponent<MeshFilter>([&](MeshFilter& f) { f.sharedMesh = ground.Build("Ground"); });
        g->AddComponent<MeshRenderer>([](MeshRenderer& r) { r.sharedMaterials = {Material::Create("Lit")}; });

        if (size > 0.f) {
            const bench::Grass grass = bench::AddGrass(*scene, size, segments);
            field = grass.field;
            renderer = grass.renderer;
        }
        loop.SetScene(scene.get());
        for (int i = 0; i < 20; ++i) Frame();  // kernels compiled, buffers made
    }
    ~GrassRun() {
        loop.SetScene(nullptr);
        scene.reset();
        Scene::SetActive(nullptr);
    }
    void Frame() {
        loop.Frame(1.f / 60.f);
        if (!platform) return;
        benchmark::DoNotOptimize(Screenshot::ReadPixels(0, 0, 1, 1));
        platform->Present();
    }

    // Points whose root is inside the footprint quad and nearer than the fade's end, as the
    // kernel sees them (without the kernel's margin for blades leaning in).
    int PointsInView() const {
        const auto q = renderer->footprint();
        auto side = [](Vec3 a, Vec3 b, Vec3 p) { return (b.x - a.x) * (p.z - a.z) - (b.z - a.z) * (p.x - a.x); };
        float area = 0.f;
        for (std::size_t i = 0; i < 4; ++i) area += q[i].x * q[(i + 1) % 4].z - q[(i + 1) % 4].x * q[i].z;
        const float s = area < 0.f ? -1.f : 1.f;
        const Vec3 eye = camera->transform().position();
        const float maxSqr = renderer->maxFadeDistance * renderer->maxFadeDistance;
        int n = 0;
        for (const Vec3& p : field->vertices) {
            if ((p - eye).sqrMagnitude() >= maxSqr) continue;
            bool inside = true;
            for (std::size_t i = 0; i < 4 && inside; ++i) inside = s * side(q[i], q[(i + 1) % 4], p) >= 0.f;
            n += inside;
        }
        return n;
    }
};

void GrassFrame(benchmark::State& state) {
    const float size = static_cast<float>(state.range(0));
    const RenderBackend backend = state.range(2) == 1 ? RenderBackend::GLES : RenderBackend::GL;
    GrassRun run(size, true, backend, static_cast<int>(state.range(3)));
    // Second argument 1: the blades are grown but not drawn, for the kernel's share.
    if (state.range(1) == 1 && run.renderer) run.renderer->material()->SetShaderPassEnabled("Forward", false);
    if (!run.platform) {
        state.SkipWithError("no context of the backend (Platform::Create headless failed)");
        return;
    }
    const auto before = bench::ThreadAllocationCount();
    for (auto _ : state) run.Frame();
    state.counters["main_thread_allocs/frame"] =
        benchmark::Counter(static_cast<double>(bench::ThreadAllocationCount() - before), benchmark::Counter::kAvgIterations);
    // Of those, the ones not made inside the GL driver (llvmpipe allocates for every instance
    // of an instanced draw): a few frames more with the call stacks sorted.
    if (bench::AttributeToGlDriver(true)) {
        const auto all = bench::AttributedAllocationCount(), driver = bench::DriverAllocationCount();
        constexpr int kSorted = 10;
        for (int i = 0; i < kSorted; ++i) run.Frame();
        bench::AttributeToGlDriver(false);
        const auto notDriver = (bench::AttributedAllocationCount() - all) - (bench::DriverAllocationCount() - driver);
        state.counters["engine_allocs/frame"] = static_cast<double>(notDriver) / kSorted;
    }
    if (run.renderer) {
        const int points = static_cast<int>(run.field->vertices.size());
        const int inView = run.PointsInView();
        const bool instanced = run.renderer->instanced();
        const auto triangles = instanced ? static_cast<std::uint64_t>(run.renderer->drawnPoints()) *
                                               static_cast<std::uint64_t>(run.renderer->bladeIndexBuffer()->count() / 3)
                                         : run.renderer->drawBuffer()->GetCounterValue();
        if (instanced) state.counters["points_drawn"] = run.renderer->drawnPoints();
        state.counters["points"] = points;
        state.counters["points_dispatched"] = points;
        state.counters["threads"] = run.renderer->dispatchSize() * 64;
        state.counters["points_in_view"] = inView;
        state.counters["triangles"] = static_cast<double>(triangles);
        state.counters["tri_per_36_in_view"] = inView > 0 ? static_cast<double>(triangles) / (36.0 * inView) : 0.0;
    }
    const char* dir = std::getenv("MEADOW_BENCH_SCREENSHOT");
    if (dir && state.range(1) == 0)
        Screenshot::Capture(std::string(dir) + "/grass_" + std::to_string(state.range(0)) + "_" +
                            GraphicsDevice::BackendName(backend) + "_" + std::to_string(state.range(3)) + ".png");
}
BENCHMARK(GrassFrame)
    ->ArgNames({"size", "kernelOnly", "gles", "segments"})
    ->Args({0, 0, 0, 5})
    ->Args({20, 0, 0, 5})
    ->Args({60, 0, 0, 5})
    ->Args({20, 1, 0, 5})
    ->Args({60, 1, 0, 5})
    ->Args({20, 0, 0, 2})
    ->Args({60, 0, 0, 2})
    ->Args({0, 0, 1, 5})
    ->Args({20, 0, 1, 5})
    ->Args({60, 0, 1, 5})
    ->Args({20, 0, 1, 2})
    ->Args({60, 0, 1, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same frames with no GL: what the renderer's end-of-frame step costs the CPU (about
// twenty values set, the counter and arguments rewritten, one dispatch and one draw queued)
// and that it allocates nothing once running.
void GrassCpuFrame(benchmark::State& state) {
    GrassRun run(static_cast<float>(state.range(0)), false);
    if (!run.renderer || !run.renderer->initialized()) {
        state.SkipWithError("the renderer did not come up without GL");
        return;
    }
    const auto before = bench::AllocationCount();
    for (auto _ : state) run.Frame();
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(bench::AllocationCount() - before), benchmark::Counter::kAvgIterations);
    state.counters["points"] = static_cast<double>(run.field->vertices.size());
}
BENCHMARK(GrassCpuFrame)->Arg(20)->Arg(60)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
