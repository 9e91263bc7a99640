// What a physics step costs, and what it allocates (the counter sees Bullet's own mallocs):
// - 200 dynamic bodies on a ground box, spread out and stacked;
// - bodies making new contacts every step: crates thrown onto a pile, five a step, landing
//   on the ground and on each other, as thrown sheep do;
// - sleeping bodies: 10 awake crates alone and beside 1,000 sleeping ones (kept apart, the
//   best case); 10 crates driven over empty ground and into the middle of the 1,000 (the
//   sleepers are woken and pushed; each pass starts from the untouched field).
//
// Wall time on a shared machine is noisy; count instructions instead:
//   bench/physics_callgrind.sh build
// runs `PhysicsBench --steps-only=<case>` under callgrind for each case, counting only the
// measured steps, and prints instructions and allocations per step.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "support/AllocCounter.h"

namespace {

using namespace meadow;

constexpr float kDt = 0.02f;

// Counts the contact hooks it receives, so deliveries reach a component as in a game.
class ContactTally : public Component {
public:
    static inline std::uint64_t total = 0;
    void OnCollisionEnter(const Collision&) override { ++total; }
};

struct Pose {
    Vec3 position;
    Quat rotation;
};

struct Rig {
    std::unique_ptr<Scene> scene;
    PhysicsWorld* world = nullptr;
    std::vector<Rigidbody*> awake;     // kept awake every step, as bodies a game pushes around
    std::vector<Rigidbody*> sleepers;  // put to sleep when made
    std::vector<Rigidbody*> thrown;    // thrown again and again onto a pile
    std::size_t nextThrow = 0;
    std::uint32_t seed = 12345;
    Vec3 drive;                       // velocity the awake bodies are driven at, if any
    std::vector<Pose> home;           // poses of awake then sleeping bodies, when set up
    std::uint64_t measuredSteps = 0;  // steps run inside the measured window

    float Random01() {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    }
    float Random(float lo, float hi) { return lo + (hi - lo) * Random01(); }
};

Rigidbody* AddCrate(Scene& scene, Vec3 at, float size) {
    GameObject* go = scene.CreateObject("crate");
    go->transform().SetPosition(at);
    go->AddComponent<BoxCollider>([&](BoxCollider& b) { b.SetSize(Vec3(size, size, size)); });
    go->AddComponent<ContactTally>();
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

void StepOnce(Rig& rig) {
    for (Rigidbody* rb : rig.awake) {
        if (rig.drive.sqrMagnitude() > 0.f)
            rb->SetVelocity(Vec3(rig.drive.x, rb->velocity().y, rig.drive.z));
        else
            rb->WakeUp();
    }
    // Five crates a step are picked up and thrown onto the pile again, with a spin.
    for (int i = 0; i < 5 && !rig.thrown.empty(); ++i) {
        Rigidbody* rb = rig.thrown[rig.nextThrow];
        rig.nextThrow = (rig.nextThrow + 1) % rig.thrown.size();
        const Vec3 at(rig.Random(-4.f, 4.f), 3.f, rig.Random(-4.f, 4.f));
        rb->transform().SetPositionAndRotation(at, Quat::Euler(rig.Random(0.f, 360.f), rig.Random(0.f, 360.f), 0.f));
        rb->SetVelocity(Vec3(rig.Random(-1.f, 1.f), -2.f, rig.Random(-1.f, 1.f)));
        rb->SetAngularVelocity(Vec3(rig.Random(-3.f, 3.f), rig.Random(-3.f, 3.f), rig.Random(-3.f, 3.f)));
    }
    rig.world->FixedStep(kDt);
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

// 250 crates thrown five a step onto an 8 x 8 m pile: each lands about 30 steps after its
// throw and lies there 20 more before it is thrown again.
Rig Thrown() {
    Rig rig;
    rig.scene = GroundScene();
    for (int i = 0; i < 250; ++i)
        rig.thrown.push_back(AddCrate(
            *rig.scene, Vec3(static_cast<float>(i % 25) - 12.f, 0.4f, static_cast<float>(i / 25) + 20.f), 0.8f));
    rig.world = &rig.scene->GetSystem<PhysicsWorld>();
    // Every crate thrown a few times over, so every buffer has met a full pile.
    for (int i = 0; i < 300; ++i) StepOnce(rig);
    return rig;
}

void SaveHome(Rig& rig) {
    rig.home.clear();
    for (auto* list : {&rig.awake, &rig.sleepers})
        for (Rigidbody* rb : *list) rig.home.push_back({rb->transform().position(), rb->transform().rotation()});
}

// Ten awake crates, and optionally 1,000 sleeping ones on the same ground (a 40 x 25 field
// with 0.7 m between crates). `through`: the ten stand at the field's edge on its middle
// rows and are driven into it at 3 m/s; otherwise they stand beside it and stay put.
Rig TenAwake(int sleeping, bool through = false) {
    Rig rig;
    rig.scene = GroundScene();
    for (int i = 0; i < 10; ++i) {
        const Vec3 at = through ? Vec3(-31.5f, 0.4f, static_cast<float>(i + 8) * 1.5f)
                                : Vec3(static_cast<float>(i) * 2.f, 0.4f, -5.f);
        rig.awake.push_back(AddCrate(*rig.scene, at, 0.8f));
    }
    for (int i = 0; i < sleeping; ++i) {
        const float x = static_cast<float>(i % 40) * 1.5f - 30.f;
        const float z = static_cast<float>(i / 40) * 1.5f;
        rig.sleepers.push_back(AddCrate(*rig.scene, Vec3(x, 0.4f, z), 0.8f));
    }
    rig.world = &rig.scene->GetSystem<PhysicsWorld>();
    for (int i = 0; i < 5; ++i) rig.world->FixedStep(kDt);
    for (Rigidbody* rb : rig.sleepers) rb->Sleep();
    for (int i = 0; i < 5; ++i) StepOnce(rig);
    if (through) {
        rig.drive = Vec3(3.f, 0.f, 0.f);
        SaveHome(rig);
    }
    return rig;
}

// Puts every crate the drive moved back where it stood and back to sleep, out of the count:
// each pass then meets the same untouched field.
void ResetField(Rig& rig) {
    std::size_t i = 0;
    for (auto* list : {&rig.awake, &rig.sleepers})
        for (Rigidbody* rb : *list) {
            const Pose& h = rig.home[i++];
            Transform& t = rb->transform();
            const Pose now{t.position(), t.rotation()};
            if (std::memcmp(&now.position, &h.position, sizeof(Vec3)) == 0 &&
                std::memcmp(&now.rotation, &h.rotation, sizeof(Quat)) == 0)
                continue;
            // Taken out and put back, so no pair from where it was links it to a moving body
            // (Bullet drops stale pairs only a few at a time, and they would wake it again).
            rb->SetEnabled(false);
            t.SetPositionAndRotation(h.position, h.rotation);
            rb->SetVelocity(Vec3{});
            rb->SetAngularVelocity(Vec3{});
            rb->SetEnabled(true);
        }
    // A query takes the moves in; then the sleepers are sent to sleep and parked by one step.
    rig.world->OverlapSphere(Vec3(0.f, -100.f, 0.f), 0.1f, LayerSet::All());
    for (Rigidbody* rb : rig.sleepers)
        if (!rb->IsSleeping()) rb->Sleep();
    rig.world->FixedStep(kDt);
}

constexpr int kStepsPerPass = 100;  // 6 m into the field at 3 m/s

void Steps(Rig& rig, int steps) {
    for (int i = 0; i < steps; ++i) StepOnce(rig);
}

// Kept out of line so callgrind can count exactly these steps.
__attribute__((noinline)) void MeasuredSteps(Rig& rig, int steps) {
    Steps(rig, steps);
    rig.measuredSteps += static_cast<std::uint64_t>(steps);
}

void Report(benchmark::State& state, Rig& rig, std::uint64_t allocs, std::uint64_t contacts) {
    const double steps = static_cast<double>(rig.measuredSteps);
    state.counters["allocs/step"] = static_cast<double>(allocs) / steps;
    state.counters["contacts/step"] = static_cast<double>(contacts) / steps;
    state.counters["bodies"] = rig.world->bodyCount();
    state.counters["awake"] = rig.world->awakeBodyCount();
}

// The measured loop for a rig stepped for ever: one step an iteration.
void RunSteps(benchmark::State& state, Rig& rig) {
    Steps(rig, 20);
    const auto allocs = bench::AllocationCount();
    const auto contacts = ContactTally::total;
    for (auto _ : state) MeasuredSteps(rig, 1);
    Report(state, rig, bench::AllocationCount() - allocs, ContactTally::total - contacts);
    Scene::SetActive(nullptr);
}

void BM_Step200OnGround(benchmark::State& state) {
    Rig rig = TwoHundred(state.range(0) != 0);
    RunSteps(state, rig);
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

void BM_StepThrownOntoAPile(benchmark::State& state) {
    Rig rig = Thrown();
    RunSteps(state, rig);
}
BENCHMARK(BM_StepThrownOntoAPile)->Unit(benchmark::kMicrosecond);

void BM_Step10Awake(benchmark::State& state) {
    Rig rig = TenAwake(static_cast<int>(state.range(0)));
    RunSteps(state, rig);
}
BENCHMARK(BM_Step10Awake)->Arg(0)->Arg(1000)->ArgName("sleeping")->Unit(benchmark::kMicrosecond);

// One iteration: the ten driven 100 steps into the field of 1,000 sleepers (or over empty
// ground), then everything is put back (not timed, not counted).
void BM_Drive10IntoSleepers(benchmark::State& state) {
    Rig rig = TenAwake(static_cast<int>(state.range(0)), true);
    for (int pass = 0; pass < 3; ++pass) {  // warm: the field has met a drive before
        Steps(rig, kStepsPerPass);
        ResetField(rig);
    }
    std::uint64_t allocs = 0, contacts = 0, woken = 0;
    for (auto _ : state) {
        const auto a = bench::AllocationCount();
        const auto c = ContactTally::total;
        MeasuredSteps(rig, kStepsPerPass);
        allocs += bench::AllocationCount() - a;
        contacts += ContactTally::total - c;
        state.PauseTiming();
        woken += static_cast<std::uint64_t>(rig.world->awakeBodyCount()) - rig.awake.size();
        ResetField(rig);
        state.ResumeTiming();
    }
    Report(state, rig, allocs, contacts);
    state.counters["woken/pass"] = static_cast<double>(woken) / static_cast<double>(state.iterations());
    state.counters["time/step"] =
        benchmark::Counter(kStepsPerPass, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    Scene::SetActive(nullptr);
}
BENCHMARK(BM_Drive10IntoSleepers)->Arg(0)->Arg(1000)->ArgName("sleeping")->Unit(benchmark::kMillisecond);

// Runs one case's steps for callgrind and prints what they allocated. Collection is meant
// to be on only inside MeasuredSteps (--toggle-collect); setup, warm-up and resets stay out.
int StepsOnly(const std::string& which) {
    Rig rig;
    if (which == "alone")
        rig = TenAwake(0);
    else if (which == "beside")
        rig = TenAwake(1000);
    else if (which == "driven")
        rig = TenAwake(0, true);
    else if (which == "through")
        rig = TenAwake(1000, true);
    else if (which == "thrown")
        rig = Thrown();
    else if (which == "ground200")
        rig = TwoHundred(false);
    else {
        std::fprintf(stderr, "--steps-only: unknown case '%s' (alone, beside, driven, through, thrown, ground200)\n",
                     which.c_str());
        return 2;
    }
    const bool passes = !rig.home.empty();
    std::uint64_t allocs = 0, contacts = 0;
    auto measure = [&](int steps) {
        const auto a = bench::AllocationCount();
        const auto c = ContactTally::total;
        MeasuredSteps(rig, steps);
        allocs += bench::AllocationCount() - a;
        contacts += ContactTally::total - c;
    };
    if (passes) {
        for (int p = 0; p < 3; ++p) Steps(rig, kStepsPerPass), ResetField(rig);
        for (int p = 0; p < 2; ++p) measure(kStepsPerPass), ResetField(rig);
    } else {
        Steps(rig, 20);
        measure(200);
    }
    std::printf("%s: steps=%llu allocs=%llu contacts=%llu bodies=%d awake=%d\n", which.c_str(),
                static_cast<unsigned long long>(rig.measuredSteps), static_cast<unsigned long long>(allocs),
                static_cast<unsigned long long>(contacts), rig.world->bodyCount(), rig.world->awakeBodyCount());
    Scene::SetActive(nullptr);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* prefix = "--steps-only=";
        if (std::strncmp(argv[i], prefix, std::strlen(prefix)) == 0) return StepsOnly(argv[i] + std::strlen(prefix));
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
