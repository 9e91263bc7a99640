// What the land costs while it grows after a house upgrade.
//   BM_FenceGrowthFrame/L      one frame of a fence growing from house level L to L + 1: the
//                              rebuild the growth runs every frame and the re-upload of its
//                              mesh; allocs/frame (malloc and operator new, main thread)
//                              should be 0 and gpu_buffer_allocs/frame 0 once warm
//   BM_GrowthCompletion/L/gl   a whole meadow (fence, ground navigation, grass field and grid,
//                              100 wandering agents) growing three levels from L, drawn
//                              headless at 540 x 960 (gl = 1) or logic only (gl = 0):
//                              the median frame, the frame of each growth's completion and
//                              of the navigation swap, the navigation's share of the
//                              completion frame (finding the changed tiles and starting the
//                              worker), and the full navigation rebuild it no longer waits for
// The meadow is 20 x 20 at level 0 and grows by a tenth of that per level.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "engine/app/FrameLoop.h"
#include "engine/app/Platform.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/nav/NavWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Screenshot.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "src/grass/GrassField.h"
#include "src/grass/GridManager.h"
#include "src/land/FenceGenerator.h"
#include "src/land/LandGrowth.h"
#include "support/BenchRandom.h"
#include "support/AllocCounter.h"

namespace meadow {
namespace {

constexpr Vec2 kMinLand{20.f, 20.f};
constexpr float kFactor = 0.1f;
Vec2 LandAt(int level) { return kMinLand + kMinLand * kFactor * static_cast<float>(level); }

using bench::Rng;

// Walks to random points of the current meadow, one after the other.
class Wanderer : public Component {
public:
    NavMeshAgent* agent = nullptr;
    Rng* rng = nullptr;
    const GrassField* field = nullptr;
    void Update() override {
        if (agent->hasPath()) return;
        const Vec2 s = field->size();
        agent->SetDestination({(rng->Next01() - 0.5f) * (s.x - 2.f), 0.f, -1.f - rng->Next01() * (s.y - 2.f)});
    }
};

struct Land {
    std::unique_ptr<Platform> platform;
    std::unique_ptr<Scene> scene = std::make_unique<Scene>("land bench");
    FrameLoop loop;
    NavMeshSurface* ground = nullptr;
    FenceGenerator* fence = nullptr;
    GrassField* grass = nullptr;
    Rng rng;
    bool gl = false;

    Land(bool withGl, bool meadow, int agents) {
        if (withGl) {
            PlatformOptions o;
            o.headless = true;
            o.vsync = false;
            platform = Platform::Create(o);
            gl = platform != nullptr;
        }
        Time::Reset();
        Time::SetFixedFrameTime(1.f / 60.f);
        Scene::SetActive(scene.get());
        loop.SetScene(scene.get());
        ground = scene->CreateObject("Ground")->AddComponent<NavMeshSurface>();
        fence = scene->CreateObject("Fence")->AddComponent<FenceGenerator>([&](FenceGenerator& f) {
            if (meadow) f._groundNavigationSurface = ground;
        });
        if (!meadow) return;

        auto lit = Material::Create("Lit");
        fence->gameObject().AddComponent<MeshFilter>();
        fence->gameObject().AddComponent<MeshRenderer>([&](MeshRenderer& r) { r.sharedMaterials = {lit}; });
        GameObject* cam = scene->CreateObject("Main Camera");
        cam->transform().SetPosition({0.f, 40.f, 25.f});
        cam->transform().LookAt({0.f, 0.f, -30.f});
        cam->AddComponent<Camera>([](Camera& c) { c.farClipPlane = 300.f; });
        scene->CreateObject("Sun")->AddComponent<Light>();
        MeshBuilder box;
        box.AddBox({0.f, -0.1f, -100.f}, {300.f, 0.2f, 300.f}, Rgba(0.33f, 0.55f, 0.22f));
        GameObject* earth = scene->CreateObject("Earth");
        earth->AddComponent<MeshFilter>([&](MeshFilter& f) { f.sharedMesh = box.Build(); });
        earth->AddComponent<MeshRenderer>([&](MeshRenderer& r) { r.sharedMaterials = {lit}; });

        scene->CreateObject("Grid")->AddComponent<GridManager>([](GridManager& g) { g._cellSize = 1.f; });
        grass = scene->CreateObject("Grass")->AddComponent<GrassField>();
        grass->Init();
        SizeLand(fence, grass, LandAt(0));
        for (int i = 0; i < agents; ++i) {
            GameObject* go = scene->CreateObject("sheep");
            go->transform().SetPosition({(rng.Next01() - 0.5f) * 16.f, 0.f, -2.f - rng.Next01() * 16.f});
            auto* agent = go->AddComponent<NavMeshAgent>([](NavMeshAgent& a) { a.SetSpeed(2.f); });
            go->AddComponent<Wanderer>([&](Wanderer& w) {
                w.agent = agent;
                w.rng = &rng;
                w.field = grass;
            });
        }
    }
    ~Land() {
        loop.SetScene(nullptr);
        scene.reset();
        Scene::SetActive(nullptr);
        Time::Reset();
    }
    NavWorld& nav() { return scene->GetSystem<NavWorld>(); }
    void Frame() {
        loop.Frame(1.f / 60.f);
        if (gl) {
            benchmark::DoNotOptimize(Screenshot::ReadPixels(0, 0, 1, 1));
            platform->Present();
        }
    }
};

void FenceGrowthFrame(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    Land land(true, false, 0);
    FenceGenerator& fence = *land.fence;
    fence.CreateFence(LandAt(level), LandCenter(LandAt(level)), true);
    int toward = level + 1;
    bool growing = false;
    std::uint64_t allocs = 0, uploadAllocs = 0, gpuAllocs = 0, frames = 0;
    const auto start = [&] {
        const Vec2 to = LandAt(toward);
        fence.CreateFence(
            to, LandCenter(to), 1.f, [&] { growing = false; }, 0.f, Ease::Linear);
        growing = true;
        toward = toward == level + 1 ? level : level + 1;
        land.loop.Frame(1.f / 60.f);  // the growth's first build
        if (land.gl) fence.mesh()->PrepareForDraw();
    };
    for (auto _ : state) {
        if (!growing) {
            state.PauseTiming();
            start();
            state.ResumeTiming();
        }
        const std::uint64_t a = bench::ThreadAllocationCount();
        const std::uint32_t g = fence.mesh()->gpuBufferAllocations();
        land.loop.Frame(1.f / 60.f);
        const std::uint64_t b = bench::ThreadAllocationCount();
        if (land.gl) fence.mesh()->PrepareForDraw();
        allocs += b - a;
        uploadAllocs += bench::ThreadAllocationCount() - b;
        gpuAllocs += fence.mesh()->gpuBufferAllocations() - g;
        ++frames;
    }
    state.counters["allocs/frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
    state.counters["upload_allocs/frame"] = static_cast<double>(uploadAllocs) / static_cast<double>(frames);
    state.counters["gpu_buffer_allocs/frame"] = static_cast<double>(gpuAllocs) / static_cast<double>(frames);
    state.counters["vertices"] = fence.mesh()->vertexCount();
    state.SetLabel(land.gl ? "re-uploaded to GL" : "no GL context: rebuild only");
}
BENCHMARK(FenceGrowthFrame)->Arg(5)->Arg(20)->Arg(50)->Unit(benchmark::kMicrosecond);

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void GrowthCompletion(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    const bool withGl = state.range(1) != 0;
    for (auto _ : state) {
        Land land(withGl, true, 100);
        if (withGl && !land.gl) {
            state.SkipWithError("no OpenGL 4.5 context");
            return;
        }
        SizeLand(land.fence, land.grass, LandAt(level));
        land.nav().FinishUpdate();
        for (int i = 0; i < 120; ++i) land.Frame();  // paths found, buffers sized

        std::vector<double> frames;
        double worstCompletion = 0.0, worstSwap = 0.0, worstRebuild = 0.0, worstPlan = 0.0;
        for (int grow = 1; grow <= 3; ++grow) {
            bool done = false;
            GrowLand(land.fence, land.grass, LandAt(level + grow), 1.f, [&] { done = true; });
            // The growth, the completion frame, then frames until the new tiles are in.
            bool completed = false;
            for (int f = 0; f < 2000; ++f) {
                const bool swapPending = land.nav().updating();
                const auto t0 = std::chrono::steady_clock::now();
                land.Frame();
                const double ms = Ms(std::chrono::steady_clock::now() - t0);
                if (done && !completed) {
                    completed = true;
                    worstCompletion = std::max(worstCompletion, ms);
                    worstPlan = std::max(worstPlan, static_cast<double>(land.nav().lastBuild().planMilliseconds));
                    worstRebuild = std::max(worstRebuild, static_cast<double>(land.nav().lastBuild().milliseconds));
                } else if (swapPending && !land.nav().updating()) {
                    worstSwap = std::max(worstSwap, ms);
                    worstRebuild = std::max(worstRebuild, static_cast<double>(land.nav().lastBuild().milliseconds));
                    break;
                } else {
                    frames.push_back(ms);
                }
                // Give the worker its share of a real frame's time, as a display's pace would.
                if (completed) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            for (int i = 0; i < 30; ++i) frames.push_back((land.Frame(), 0.0));
            frames.resize(frames.size() - 30);
        }
        std::sort(frames.begin(), frames.end());
        const double median = frames[frames.size() / 2];
        // How far ordinary frames stray on this machine, for judging the two above.
        state.counters["p95_frame_ms"] = frames[frames.size() * 95 / 100];
        state.counters["worst_other_frame_ms"] = frames.back();
        state.counters["median_frame_ms"] = median;
        state.counters["completion_frame_ms"] = worstCompletion;
        state.counters["swap_frame_ms"] = worstSwap;
        state.counters["completion/median"] = worstCompletion / median;
        state.counters["swap/median"] = worstSwap / median;
        state.counters["tiles_built_ms"] = worstRebuild;
        state.counters["nav_share_of_completion_ms"] = worstPlan;
        state.counters["tiles_built"] = land.nav().lastBuild().tilesBuilt;
        state.counters["tiles"] = land.nav().lastBuild().tiles;
        // What the completion frame would have waited for with a build at once.
        const auto t0 = std::chrono::steady_clock::now();
        land.ground->BuildNavMesh();
        state.counters["full_rebuild_ms"] = Ms(std::chrono::steady_clock::now() - t0);
        state.counters["points"] = land.grass->vertexCount();
    }
    state.SetLabel(withGl ? "drawn at 540x960" : "logic only");
}
BENCHMARK(GrowthCompletion)
    ->Args({0, 1})
    ->Args({20, 1})
    ->Args({50, 1})
    ->Args({0, 0})
    ->Args({20, 0})
    ->Args({50, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace meadow

BENCHMARK_MAIN();
