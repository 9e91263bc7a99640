// What the shearing machines cost per frame while they wait: a sucker and a washer each search
// their reach for full sheep every frame unless their shaving machine is full. N hungry sheep
// (each with the small trigger the machines look for) stand inside both reaches, so every
// search walks all of them and takes none:
//   BM_SuckerSearch/N  the sucker's frame (search, then the tube's turn)
//   BM_WasherSearch/N  the washer's frame (search only)
// at 10, 100 and 1,000 sheep; per_sheep should stay flat, and allocs_per_frame counts the heap
// allocations of one frame's work (the query's result list).
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/app/FrameLoop.h"
#include "engine/core/Log.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Animator.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "src/herd/Sheep.h"
#include "src/wool/ShavingMachine.h"
#include "src/wool/SheepSucker.h"
#include "src/wool/SheepWasher.h"
#include "support/AllocCounter.h"

namespace meadow {
namespace {

constexpr int kSheepLayer = 6;

struct Yard {
    std::unique_ptr<Scene> scene = std::make_unique<Scene>("wool bench");
    FrameLoop loop{scene.get()};
    std::shared_ptr<SheepData> data = std::make_shared<SheepData>();
    SheepSucker* sucker = nullptr;
    SheepWasher* washer = nullptr;

    explicit Yard(int sheep) {
        Log::SetGameSink([](const LogLine&) {});
        Time::Reset();
        Scene::SetActive(scene.get());
        auto* machine = scene->CreateObject("ShavingMachine")->AddComponent<ShavingMachine>([](ShavingMachine& m) {
            m._minWoolCapacity = 20;
        });
        Transform* pivot = &scene->CreateObject("TubePivot")->transform();
        pivot->SetPosition({0.f, 3.f, 0.f});
        GameObject* s = scene->CreateObject("SheepSucker");
        s->AddComponent<SphereCollider>([](SphereCollider& c) {
            c.SetRadius(40.f);
            c.SetTrigger(true);
        });
        sucker = s->AddComponent<SheepSucker>([&](SheepSucker& k) {
            k._layerMask = LayerSet::Of(kSheepLayer);
            k._tubePivot = pivot;
            k._rotationSpeed = 4.f;
            k._shavingMachine = machine;
        });
        GameObject* w = scene->CreateObject("SheepWasher");
        w->AddComponent<SphereCollider>([](SphereCollider& c) {
            c.SetRadius(40.f);
            c.SetTrigger(true);
        });
        washer = w->AddComponent<SheepWasher>([&](SheepWasher& k) {
            k._layerMask = LayerSet::Of(kSheepLayer);
            k._shavingMachine = machine;
            k._shaveRate = 1.f;
        });
        // A square of sheep a metre apart around the machines, well inside both reaches.
        int side = 1;
        while (side * side < sheep) ++side;
        for (int i = 0; i < sheep; ++i) {
            GameObject* go = scene->CreateObject("Sheep");
            go->SetLayer(kSheepLayer);
            go->transform().SetPosition(
                {static_cast<float>(i % side) - side * 0.5f, 0.f, static_cast<float>(i / side) - side * 0.5f});
            go->AddComponent<SphereCollider>([](SphereCollider& c) {
                c.SetRadius(0.4f);
                c.SetTrigger(true);
            });
            go->AddComponent<Sheep>([&](Sheep& sh) { sh.sheepData = data; });
        }
        for (int i = 0; i < 3; ++i) loop.Frame(1.f / 60.f);
    }
    ~Yard() {
        scene.reset();
        Scene::SetActive(nullptr);
        Time::Reset();
        Log::ResetSinks();
    }
};

template <class Machine>
void Search(benchmark::State& state, Machine* Yard::*machine) {
    const int sheep = static_cast<int>(state.range(0));
    Yard yard(sheep);
    Machine* m = yard.*machine;
    for (int i = 0; i < 100; ++i) m->Update();
    const std::uint64_t allocsBefore = bench::AllocationCount();
    for (auto _ : state) m->Update();
    const double frames = static_cast<double>(state.iterations());
    state.counters["allocs_per_frame"] = static_cast<double>(bench::AllocationCount() - allocsBefore) / frames;
    state.counters["per_sheep"] =
        benchmark::Counter(frames * sheep, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_SuckerSearch(benchmark::State& state) { Search(state, &Yard::sucker); }
void BM_WasherSearch(benchmark::State& state) { Search(state, &Yard::washer); }

BENCHMARK(BM_SuckerSearch)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WasherSearch)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace meadow

BENCHMARK_MAIN();
