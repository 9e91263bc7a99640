// What a physics step costs: 200 dynamic bodies on a ground box (spread out, and stacked),
// and whether sleeping bodies are nearly free (10 awake bodies with 1,000 asleep beside
// them against the 10 alone).
//
// Wall time on a shared machine is noisy; for the sleeping comparison count instructions:
//   valgrind --tool=callgrind --toggle-collect='*MeasuredSteps*' ./PhysicsBench --steps-only=alone
//   valgrind --tool=callgrind --toggle-collect='*MeasuredSteps*' ./PhysicsBench --steps-only=beside
// and compare the two totals (callgrind_annotate prints them); both run the same 200 steps.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Scene.h"
#include "support/AllocCounter.h"

namespace {

using namespace meadow;

constexpr float kDt = 0.02f;

struct Rig {
    std::unique_ptr<Scene> scene;
    PhysicsWorld* world = nullptr;
    std::vector<Rigidbody*> awake;  // kept awake every step, as bodies a game pushes around
};

Rigidbody* AddCrate(Scene& scene, Vec3 at, float size) {
    GameObject* go = scene.CreateObject("crate");
    go->transform().SetPosition(at);
    go->AddComponent<BoxCollider>([&](BoxCollider& b) { b.SetSize(Vec3(size, size, size)); });
    return go->AddComponent<Rigidbody>();
}

std::unique_ptr<Scene> GroundScene() {
    auto scene = std::make_unique<Scene>("bench");
    Scene::SetActive(scene.get());
    GameObject* ground = scene->CreateObject("ground");
    ground->transform().SetPosition(Vec3(0.f, -0.5f, 0.f));
    ground->AddComponent<BoxCollider>([](BoxCollider& b) { b.SetSize(Vec3(200.f, 1.f, 200.f)); });
    return scene;
}

// 200 crates on the ground: a 20 x 10 grid of single crates, or 40 stacks of 5.
Rig TwoHundred(bool stacked) {
    Rig rig;
    rig.scene = GroundScene();
    for (int i = 0; i < 200; ++i) {
        const int column = stacked ? i / 5 : i;
        const int level = stacked ? i % 5 : 0;
        const float x = static_cast<float>(column % 20) * 2.f - 20.f;
        const float z = static_cast<float>(column / 20) * 2.f - 10.f;
        rig.awake.push_back(AddCrate(*rig.scene, Vec3(x, 0.4f + 0.8f * static_cast<float>(level), z), 0.8f));
    }
    rig.world = &rig.scene->GetSystem<PhysicsWorld>();
    for (int i = 0; i < 100; ++i) rig.world->FixedStep(kDt);  // let stacks settle
    return rig;
}

// Ten awake crates, and optionally 1,000 sleeping ones on the same ground beside them.
Rig TenAwake(int sleeping) {
    Rig rig;
    rig.scene = GroundScene();
    for (int i = 0; i < 10; ++i)
        rig.awake.push_back(AddCrate(*rig.scene, Vec3(static_cast<float>(i) * 2.f, 0.4f, -5.f), 0.8f));
    std::vector<Rigidbody*> sleepers;
    for (int i = 0; i < sleeping; ++i) {
        const float x = static_cast<float>(i % 40) * 1.5f - 30.f;
        const float z = static_cast<float>(i / 40) * 1.5f;
        sleepers.push_back(AddCrate(*rig.scene, Vec3(x, 0.4f, z), 0.8f));
    }
    rig.world = &rig.scene->GetSystem<PhysicsWorld>();
    for (int i = 0; i < 5; ++i) rig.world->FixedStep(kDt);
    for (Rigidbody* rb : sleepers) rb->Sleep();
    for (int i = 0; i < 5; ++i) {
        for (Rigidbody* rb : rig.awake) rb->WakeUp();
        rig.world->FixedStep(kDt);
    }
    return rig;
}

void StepOnce(Rig& rig) {
    for (Rigidbody* rb : rig.awake) rb->WakeUp();
    rig.world->FixedStep(kDt);
}

void Report(benchmark::State& state, Rig& rig, std::uint64_t allocsBefore) {
    state.counters["allocs/step"] = benchmark::Counter(static_cast<double>(bench::AllocationCount() - allocsBefore),
                                                       benchmark::Counter::kAvgIterations);
    state.counters["bodies"] = rig.world->bodyCount();
    state.counters["awake"] = rig.world->awakeBodyCount();
}

void BM_Step200OnGround(benchmark::State& state) {
    Rig rig = TwoHundred(state.range(0) != 0);
    for (int i = 0; i < 20; ++i) StepOnce(rig);
    const auto before = bench::AllocationCount();
    for (auto _ : state) StepOnce(rig);
    Report(state, rig, before);
    Scene::SetActive(nullptr);
}
BENCHMARK(BM_Step200OnGround)->Arg(0)->Arg(1)->ArgName("stacked")->Unit(benchmark::kMicrosecond);

// The 200 crates landing: one iteration drops them all from a metre and runs 50 steps.
void BM_Land200(benchmark::State& state) {
    Rig rig = TwoHundred(false);
    std::vector<Vec3> start;
    for (Rigidbody* rb : rig.awake) start.push_back(rb->transform().position() + Vec3(0.f, 1.f, 0.f));
    for (auto _ : state) {
        state.PauseTiming();
        for (std::size_t i = 0; i < rig.awake.size(); ++i) {
            rig.awake[i]->transform().SetPositionAndRotation(start[i], Quat::identity());
            rig.awake[i]->SetVelocity(Vec3{});
        }
        state.ResumeTiming();
        for (int s = 0; s < 50; ++s) rig.world->FixedStep(kDt);
    }
    state.counters["steps"] = 50;
    Scene::SetActive(nullptr);
}
BENCHMARK(BM_Land200)->Unit(benchmark::kMillisecond);

void BM_Step10Awake(benchmark::State& state) {
    Rig rig = TenAwake(static_cast<int>(state.range(0)));
    for (int i = 0; i < 20; ++i) StepOnce(rig);
    const auto before = bench::AllocationCount();
    for (auto _ : state) StepOnce(rig);
    Report(state, rig, before);
    Scene::SetActive(nullptr);
}
BENCHMARK(BM_Step10Awake)->Arg(0)->Arg(1000)->ArgName("sleeping")->Unit(benchmark::kMicrosecond);

// Kept out of line so callgrind can count exactly these steps.
__attribute__((noinline)) void MeasuredSteps(Rig& rig, int steps) {
    for (int i = 0; i < steps; ++i) StepOnce(rig);
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* prefix = "--steps-only=";
        if (std::strncmp(argv[i], prefix, std::strlen(prefix)) != 0) continue;
        const std::string which = argv[i] + std::strlen(prefix);
        Rig rig = which == "beside" ? TenAwake(1000) : which == "ground200" ? TwoHundred(false) : TenAwake(0);
        for (int s = 0; s < 20; ++s) StepOnce(rig);
        MeasuredSteps(rig, 200);
        std::printf("%s: %d bodies, %d awake after 200 steps\n", which.c_str(), rig.world->bodyCount(),
                    rig.world->awakeBodyCount());
        Scene::SetActive(nullptr);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
