// Whole frames of the assembled meadow: how the frame scales with the herd, what a steady
// frame allocates (heap and GL buffers), whether the grass work follows the view, and the
// CPU side of the grass against the field's size.
//
//   HerdFrame/sheep:N        level-20 meadow, no rendering, 0 / 100 / 500 / 1,000 sheep
//   SteadyFrame/draw:D       level-20 meadow with 100 sheep, with (1) or without (0) GL
//   FenceGrowthFrame         the same meadow drawn while the house grows three levels
//   GrassViewFrame/level:L   triangles appended against the points the kernel may grow
//   GrassFieldScale          a fixed camera over a field and over one four times larger
//   GrassCpuFrame/points:P   a grass-only scene without GL, 1,000 and 50,000 points
//
// Allocations are counted for the whole process and for the game's thread; GL buffer
// allocations (glBufferData / glNamedBufferData / ...Storage) by wrapping libepoxy's dispatch
// pointers. Wall time on a shared machine is noisy: bench/game_callgrind.sh runs
// `GameFrameBench --callgrind` under callgrind for instruction counts of the herd frames and
// the grass frames, with collection switched on only around the measured frames.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/FrameLoop.h"
#include "engine/app/Platform.h"
#include "engine/app/Services.h"
#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/ComputeShader.h"
#include "engine/render/GraphicsBuffer.h"
#include "engine/render/Material.h"
#include "engine/render/Plane.h"
#include "engine/render/RenderSystem.h"
#include "engine/save/SaveStore.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "scenes/meadow/MeadowScene.h"
#include "scenes/tuning/MeadowTuning.h"
#include "src/camera/CameraFollow.h"
#include "src/core/DisplayBase.h"
#include "src/game/GameManager.h"
#include "src/game/UIManager.h"
#include "src/game/UpgradeableObject.h"
#include "src/grass/GrassField.h"
#include "src/grass/GrassRenderer.h"
#include "src/grass/GridManager.h"
#include "src/herd/SheepManager.h"
#include "src/land/House.h"
#include "src/player/AgentMovement.h"
#include "support/AllocCounter.h"
#include "support/BenchScene.h"

#include "support/Callgrind.h"
#include "support/MeadowRig.h"

namespace meadow {
namespace {

// GL buffer allocations: every call that gives a buffer object new storage. libepoxy calls
// through one global pointer per entry point, which starts at a stub that resolves the real
// function, stores it there and calls it; so each wrapper puts back what it replaced for the
// call, takes whatever is there afterwards as the function to call next, and steps back in.
namespace glcount {
std::uint64_t g_allocations = 0;
std::uint64_t g_created = 0;

PFNGLBUFFERDATAPROC g_bufferData = nullptr;
PFNGLNAMEDBUFFERDATAPROC g_namedBufferData = nullptr;
PFNGLBUFFERSTORAGEPROC g_bufferStorage = nullptr;
PFNGLNAMEDBUFFERSTORAGEPROC g_namedBufferStorage = nullptr;
PFNGLCREATEBUFFERSPROC g_createBuffers = nullptr;
PFNGLGENBUFFERSPROC g_genBuffers = nullptr;

template <class Fn>
void Reinstall(Fn& slot, Fn& saved, Fn wrapper) {
    if (slot != wrapper) {
        saved = slot;
        slot = wrapper;
    }
}

template <class Fn, class... Args>
void CallThrough(Fn& slot, Fn& saved, Fn wrapper, Args... args) {
    slot = saved;
    saved(args...);
    saved = slot;
    slot = wrapper;
}

void EPOXY_CALLSPEC BufferData(GLenum t, GLsizeiptr s, const void* d, GLenum u);
void EPOXY_CALLSPEC NamedBufferData(GLuint b, GLsizeiptr s, const void* d, GLenum u);
void EPOXY_CALLSPEC BufferStorage(GLenum t, GLsizeiptr s, const void* d, GLbitfield f);
void EPOXY_CALLSPEC NamedBufferStorage(GLuint b, GLsizeiptr s, const void* d, GLbitfield f);
void EPOXY_CALLSPEC CreateBuffers(GLsizei n, GLuint* out);
void EPOXY_CALLSPEC GenBuffers(GLsizei n, GLuint* out);

void EPOXY_CALLSPEC BufferData(GLenum t, GLsizeiptr s, const void* d, GLenum u) {
    ++g_allocations;
    CallThrough(epoxy_glBufferData, g_bufferData, &BufferData, t, s, d, u);
}
void EPOXY_CALLSPEC NamedBufferData(GLuint b, GLsizeiptr s, const void* d, GLenum u) {
    ++g_allocations;
    CallThrough(epoxy_glNamedBufferData, g_namedBufferData, &NamedBufferData, b, s, d, u);
}
void EPOXY_CALLSPEC BufferStorage(GLenum t, GLsizeiptr s, const void* d, GLbitfield f) {
    ++g_allocations;
    CallThrough(epoxy_glBufferStorage, g_bufferStorage, &BufferStorage, t, s, d, f);
}
void EPOXY_CALLSPEC NamedBufferStorage(GLuint b, GLsizeiptr s, const void* d, GLbitfield f) {
    ++g_allocations;
    CallThrough(epoxy_glNamedBufferStorage, g_namedBufferStorage, &NamedBufferStorage, b, s, d, f);
}
void EPOXY_CALLSPEC CreateBuffers(GLsizei n, GLuint* out) {
    g_created += static_cast<std::uint64_t>(n);
    CallThrough(epoxy_glCreateBuffers, g_createBuffers, &CreateBuffers, n, out);
}
void EPOXY_CALLSPEC GenBuffers(GLsizei n, GLuint* out) {
    g_created += static_cast<std::uint64_t>(n);
    CallThrough(epoxy_glGenBuffers, g_genBuffers, &GenBuffers, n, out);
}

void Install() {
    Reinstall(epoxy_glBufferData, g_bufferData, &BufferData);
    Reinstall(epoxy_glNamedBufferData, g_namedBufferData, &NamedBufferData);
    Reinstall(epoxy_glBufferStorage, g_bufferStorage, &BufferStorage);
    Reinstall(epoxy_glNamedBufferStorage, g_namedBufferStorage, &NamedBufferStorage);
    Reinstall(epoxy_glCreateBuffers, g_createBuffers, &CreateBuffers);
    Reinstall(epoxy_glGenBuffers, g_genBuffers, &GenBuffers);
}
}  // namespace glcount

using bench::Collect;
using bench::Dump;

Camera* MainCamera(Scene& scene) {
    for (Camera* c : scene.FindObjectsOfType<Camera>())
        if (c->gameObject().tag == "MainCamera") return c;
    return nullptr;
}

// Points the blade kernel grows a tuft for: shown, nearer than the fade's end and inside the
// view's footprint on the ground, widened by the kernel's margin for blades leaning in (or,
// with `strict`, without it).
int PointsInView(const GrassField& field, const GrassRenderer& r, const Camera& camera, bool strict) {
    const float w = static_cast<float>(camera.pixelWidth()), h = static_cast<float>(camera.pixelHeight());
    Vec3 q[4];
    // The renderer's lower corners reach this far past the screen, for blades leaning in.
    const float m = 200.f;
    const bool footprint = GrassRenderer::CastFootprint(camera, Plane(Vec3::up(), Vec3::zero()),
                                                        {Vec2(0.f, h), Vec2(w, h), Vec2(w + m, -m), Vec2(-m, -m)},
                                                        {&q[0], &q[1], &q[2], &q[3]});
    float area = 0.f;
    for (int i = 0; i < 4; ++i) area += q[i].x * q[(i + 1) % 4].z - q[(i + 1) % 4].x * q[i].z;
    const float s = area < 0.f ? -1.f : 1.f;
    const float reach = r.grassHeight + r.grassRandomHeight;
    const float margin = strict ? 0.f : 0.5f * r.bladeRadius + reach * (r.bladeForwardAmount + 4.f * r.windStrength);
    auto side = [](Vec3 a, Vec3 b, Vec3 p) {
        const float ex = b.x - a.x, ez = b.z - a.z;
        return (ex * (p.z - a.z) - ez * (p.x - a.x)) / std::max(std::sqrt(ex * ex + ez * ez), 1e-6f);
    };
    const Vec3 eye = camera.transform().position();
    const float maxSqr = r.maxFadeDistance * r.maxFadeDistance;
    const Vec3 origin = field.transform().position();
    int n = 0;
    for (const Vec3& local : field.vertices) {
        if (local.y < -5.f) continue;
        const Vec3 p = local + origin;
        if ((p - eye).sqrMagnitude() >= maxSqr) continue;
        bool inside = true;
        for (int i = 0; i < 4 && inside && footprint; ++i) inside = s * side(q[i], q[(i + 1) % 4], p) >= -margin;
        n += inside;
    }
    return n;
}

// The meadow rig, with GL buffer allocations counted once drawn.
struct GameRun : bench::MeadowRig {
    GameRun(int houseLevel, int sheep, bool draw) : MeadowRig(houseLevel, sheep, draw) {
        if (draw && platform) glcount::Install();
    }
};

// A stretch of frames: its allocations per frame and its median wall time.
struct Tally {
    std::uint64_t frames = 0, allocs = 0, threadAllocs = 0, glAllocs = 0, glCreated = 0;
    std::vector<double> ms;

    Tally() { ms.reserve(4096); }

    template <class Step>
    void Run(Step&& step) {
        const auto a = bench::AllocationCount(), t = bench::ThreadAllocationCount();
        const auto g = glcount::g_allocations, c = glcount::g_created;
        const auto start = std::chrono::steady_clock::now();
        step();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        allocs += bench::AllocationCount() - a;
        threadAllocs += bench::ThreadAllocationCount() - t;
        glAllocs += glcount::g_allocations - g;
        glCreated += glcount::g_created - c;
        ++frames;
    }
    double Per(std::uint64_t n) const { return frames ? static_cast<double>(n) / static_cast<double>(frames) : 0.0; }
    double Median() {
        if (ms.empty()) return 0.0;
        std::sort(ms.begin(), ms.end());
        return ms[ms.size() / 2];
    }
    void Report(benchmark::State& state, const std::string& prefix = "") {
        state.counters[prefix + "median_ms"] = Median();
        state.counters[prefix + "allocs/frame"] = Per(allocs);
        state.counters[prefix + "main_thread_allocs/frame"] = Per(threadAllocs);
        state.counters[prefix + "gl_buffer_allocs/frame"] = Per(glAllocs);
        state.counters[prefix + "gl_buffers_made/frame"] = Per(glCreated);
    }
};

// Long enough for the herd to spread, the machines to start shearing and the pools and
// kept lists to reach their size.
constexpr int kWarmFrames = 600;
// The steady frame warms until every pool, kept list and cache has met the most the play asks
// of it (the most dummy sheep in flight at once above all, which a herd of 100 takes about two
// minutes of play to reach): 8,000 frames with no rendering. Drawn frames cost 50 ms or more
// here, so a drawn run warms for two of the shepherd's laps (628 frames each), which puts the
// world's labels' glyphs in the atlas; MEADOW_STEADY_WARM_FRAMES sets either.
constexpr int kSteadyWarmFrames = 8000;
constexpr int kSteadyWarmFramesDrawn = 1300;

void HerdFrame(benchmark::State& state) {
    const int sheep = static_cast<int>(state.range(0));
    GameRun run(20, sheep, false);
    if (!run.platform) {
        state.SkipWithError("no platform");
        return;
    }
    for (int i = 0; i < kWarmFrames; ++i) run.Frame();
    Tally t;
    for (auto _ : state) t.Run([&] { run.Frame(); });
    t.Report(state);
    state.counters["herd"] = run.Herd();
    state.counters["us/sheep"] = sheep > 0 ? t.Median() * 1000.0 / sheep : 0.0;
}
BENCHMARK(HerdFrame)->ArgName("sheep")->Arg(0)->Arg(100)->Arg(500)->Arg(1000)->Iterations(300)->Unit(
    benchmark::kMillisecond);

void SteadyFrame(benchmark::State& state) {
    const bool draw = state.range(0) != 0;
    GameRun run(20, 100, draw);
    if (!run.platform) {
        state.SkipWithError("no platform (no GL 4.5 context for a drawn run)");
        return;
    }
    const char* warmEnv = std::getenv("MEADOW_STEADY_WARM_FRAMES");
    const int warm = warmEnv ? std::max(0, std::atoi(warmEnv)) : draw ? kSteadyWarmFramesDrawn : kSteadyWarmFrames;
    for (int i = 0; i < warm; ++i) run.Frame();
    const int herd = run.Herd(), level = run.HouseLevel();
    Tally t;
    for (auto _ : state) t.Run([&] { run.Frame(); });
    t.Report(state);
    // A purchase or an upgrade would make the frame something other than a steady one.
    state.counters["herd_change"] = run.Herd() - herd;
    state.counters["level_change"] = run.HouseLevel() - level;
    const auto& stats = run.scene->GetSystem<RenderSystem>().lastFrame();
    state.counters["draws"] = stats.drawCalls;
    state.counters["shadow_draws"] = stats.shadowDrawCalls;
    // Who makes the frame's allocations: further frames (MEADOW_ATTRIBUTED_FRAMES, 600 by
    // default) with each allocation's call stack looked at, which is slow, so apart from the
    // timed ones. With MEADOW_ALLOC_TRACE set the stacks of those not the driver's are printed,
    // with a line "frame N" every thousand frames.
    if (bench::CountsCAllocator()) {
        const char* env = std::getenv("MEADOW_ATTRIBUTED_FRAMES");
        const int frames = std::max(1, env ? std::atoi(env) : 600);
        const bool trace = std::getenv("MEADOW_ALLOC_TRACE") != nullptr;
        bench::AttributeToGlDriver(true);
        const auto all = bench::AttributedAllocationCount(), driver = bench::DriverAllocationCount();
        for (int i = 0; i < frames; ++i) {
            if (trace && i % 1000 == 0) std::fprintf(stderr, "frame %d\n", i);
            run.Frame();
        }
        bench::AttributeToGlDriver(false);
        const double allPer = static_cast<double>(bench::AttributedAllocationCount() - all) / frames;
        const double driverPer = static_cast<double>(bench::DriverAllocationCount() - driver) / frames;
        state.counters["driver_allocs/frame"] = driverPer;
        state.counters["other_allocs/frame"] = allPer - driverPer;
    }
    state.SetLabel(draw ? "headless 540x960" : "null");
}
BENCHMARK(SteadyFrame)->ArgName("draw")->Arg(0)->Arg(1)->Iterations(600)->Unit(benchmark::kMillisecond);

// The house grows three levels one after the other; the frames while the fence grows are
// counted apart from the frame that completes each growth (the grass field's new points and
// the navigation's swap arrive there).
void FenceGrowthFrame(benchmark::State& state) {
    GameRun run(20, 100, true);
    if (!run.platform) {
        state.SkipWithError("no GL 4.5 context");
        return;
    }
    for (int i = 0; i < kWarmFrames; ++i) run.Frame();
    House* house = run.house();
    if (!house || !house->_upgradeable) {
        state.SkipWithError("no house");
        return;
    }
    Tally growing, completing;
    for (auto _ : state) {
        for (int g = 0; g < 3; ++g) {
            house->_upgradeable->level(house->_upgradeable->level() + 1);
            house->OnUpgrade();
            // The upgrade blocks further ones until the land is done growing.
            while (house->_upgradeable->forceNoUpgrade) {
                const auto before = run.field()->vertexCount();
                Tally one;
                one.Run([&] { run.Frame(); });
                Tally& into = run.field()->vertexCount() != before ? completing : growing;
                into.frames += 1;
                into.allocs += one.allocs;
                into.threadAllocs += one.threadAllocs;
                into.glAllocs += one.glAllocs;
                into.glCreated += one.glCreated;
                into.ms.push_back(one.ms.front());
            }
            for (int i = 0; i < 30; ++i) run.Frame();
        }
    }
    growing.Report(state, "growing_");
    completing.Report(state, "completing_");
    state.counters["growing_frames"] = static_cast<double>(growing.frames);
}
BENCHMARK(FenceGrowthFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

void GrassViewFrame(benchmark::State& state) {
    GameRun run(static_cast<int>(state.range(0)), 20, true);
    if (!run.platform) {
        state.SkipWithError("no GL 4.5 context");
        return;
    }
    for (int i = 0; i < 240; ++i) run.Frame();
    double ratio = 0.0, worst = 0.0, inView = 0.0, strict = 0.0, triangles = 0.0;
    int n = 0;
    for (auto _ : state) {
        run.Frame();
        Camera* cam = MainCamera(*run.scene);
        const int points = PointsInView(*run.field(), *run.grass(), *cam, false);
        const long long tri = run.GrassTriangles();
        const double r = points > 0 ? static_cast<double>(tri) / (36.0 * points) : 0.0;
        ratio += r;
        worst = std::max(worst, r);
        inView += points;
        strict += PointsInView(*run.field(), *run.grass(), *cam, true);
        triangles += static_cast<double>(tri);
        ++n;
    }
    state.counters["points"] = run.field()->vertexCount();
    state.counters["points_in_view"] = inView / n;
    state.counters["points_in_view_strict"] = strict / n;
    state.counters["triangles"] = triangles / n;
    state.counters["tri_per_36_in_view"] = ratio / n;
    state.counters["worst_tri_per_36"] = worst;
}
BENCHMARK(GrassViewFrame)->ArgName("level")->Arg(0)->Arg(10)->Arg(30)->Iterations(60)->Unit(benchmark::kMillisecond);

// The camera held where the follow camera rests over the shepherd at the start, first over
// the level-L meadow, then over a field twice as wide and twice as long.
void GrassFieldScale(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    GameRun run(level, 0, true);
    if (!run.platform) {
        state.SkipWithError("no GL 4.5 context");
        return;
    }
    run.walking = false;
    for (int i = 0; i < 120; ++i) run.Frame();
    Camera* cam = MainCamera(*run.scene);
    if (auto* follow = cam->gameObject().GetComponent<CameraFollow>()) follow->SetEnabled(false);
    for (int i = 0; i < 5; ++i) run.Frame();
    auto measure = [&] {
        double sum = 0.0;
        for (int i = 0; i < 30; ++i) {
            run.Frame();
            sum += static_cast<double>(run.GrassTriangles());
        }
        return sum / 30.0;
    };
    double small = 0.0, large = 0.0, smallPoints = 0.0, largePoints = 0.0;
    for (auto _ : state) {
        small = measure();
        smallPoints = run.field()->vertexCount();
        const Vec2 size = run.field()->size();
        run.field()->ModifySize({size.x * 2.f, size.y * 2.f});
        for (int i = 0; i < 10; ++i) run.Frame();
        large = measure();
        largePoints = run.field()->vertexCount();
        run.field()->ModifySize(size);
        for (int i = 0; i < 10; ++i) run.Frame();
    }
    state.counters["points_small"] = smallPoints;
    state.counters["points_large"] = largePoints;
    state.counters["triangles_small"] = small;
    state.counters["triangles_large"] = large;
    state.counters["large_over_small"] = small > 0.0 ? large / small : 0.0;
}
BENCHMARK(GrassFieldScale)->ArgName("level")->Arg(0)->Arg(10)->Arg(30)->Iterations(1)->Unit(benchmark::kMillisecond);

// A camera, a grid and the grass field with its renderer, without GL: what the grass costs
// the CPU each frame.
struct GrassOnly {
    std::unique_ptr<Scene> scene;
    FrameLoop loop;
    GrassField* field = nullptr;
    GrassRenderer* renderer = nullptr;

    explicit GrassOnly(float side) {
        scene = bench::FreshScene("Grass");
        GameObject* cam = scene->CreateObject("Main Camera");
        cam->tag = "MainCamera";
        cam->transform().SetPosition({0.f, 24.f, 22.f - side * 0.5f});
        cam->transform().LookAt({0.f, 0.f, -side * 0.5f});
        cam->AddComponent<Camera>([](Camera& c) { c.farClipPlane = 200.f; });
        const bench::Grass grass = bench::AddGrass(*scene, side);
        field = grass.field;
        renderer = grass.renderer;
        loop.SetScene(scene.get());
        for (int i = 0; i < 20; ++i) loop.Frame(1.f / 60.f);
    }
    ~GrassOnly() {
        loop.SetScene(nullptr);
        scene.reset();
        Scene::SetActive(nullptr);
    }
};

// Field sides for about 1,000 and 50,000 points on the default 0.5 m lattice.
float SideFor(int points) { return points <= 1000 ? 15.5f : 111.5f; }

void GrassCpuFrame(benchmark::State& state) {
    GrassOnly g(SideFor(static_cast<int>(state.range(0))));
    if (!g.renderer->initialized()) {
        state.SkipWithError("the renderer did not come up without GL");
        return;
    }
    Tally t;
    for (auto _ : state) t.Run([&] { g.loop.Frame(1.f / 60.f); });
    state.counters["allocs/frame"] = t.Per(t.allocs);
    state.counters["points"] = static_cast<double>(g.field->vertices.size());
}
BENCHMARK(GrassCpuFrame)->ArgName("points")->Arg(1000)->Arg(50000)->Unit(benchmark::kMicrosecond);

// Labels read by bench/game_callgrind.sh: "<kind>-<n> frames=<n> sheep=<n> points=<n>".
int RunCallgrind() {
    for (int sheep : {0, 100, 500, 1000}) {
        GameRun run(20, sheep, false);
        if (!run.platform) return 1;
        for (int i = 0; i < 300; ++i) run.Frame();
        constexpr int kFrames = 30;
        Collect(true);
        for (int i = 0; i < kFrames; ++i) run.Frame();
        Collect(false);
        Dump("herd-" + std::to_string(sheep) + " frames=" + std::to_string(kFrames) +
             " sheep=" + std::to_string(run.Herd()) + " points=" + std::to_string(run.field()->vertexCount()));
    }
    for (int points : {1000, 50000}) {
        GrassOnly g(SideFor(points));
        constexpr int kFrames = 100;
        Collect(true);
        for (int i = 0; i < kFrames; ++i) g.loop.Frame(1.f / 60.f);
        Collect(false);
        Dump("grass-" + std::to_string(points) + " frames=" + std::to_string(kFrames) +
             " sheep=0 points=" + std::to_string(g.field->vertices.size()));
    }
    return 0;
}

}  // namespace
}  // namespace meadow

int main(int argc, char** argv) { return meadow::bench::BenchMain(argc, argv, meadow::RunCallgrind); }
