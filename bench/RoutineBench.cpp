// Per-frame cost of live routines and timed calls, and proof that a warm frame allocates
// nothing (every allocation in the process is counted). Run: build/bench/RoutineBench
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/app/FrameLoop.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "support/AllocsPerIteration.h"

namespace meadow {
namespace {

class Looper : public Component {
public:
    int ticks = 0;
    Routine EveryFrame() {
        for (;;) {
            ++ticks;
            co_await NextFrame();
        }
    }
    Routine Waits(double s) {
        for (;;) {
            ++ticks;
            co_await Wait(s);
        }
    }
};

void BM_LiveRoutinesPerFrame(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Time::Reset();
    Time::SetFixedFrameTime(1.f / 60.f);
    Scene scene("bench");
    FrameLoop loop(&scene);
    std::vector<Looper*> loopers;
    GameObject* holder = scene.CreateObject("holder");
    for (int i = 0; i < count; ++i) {
        auto* l = holder->AddComponent<Looper>();
        // Half resume every frame, half wait a little under or over a frame.
        if (i % 2)
            l->StartRoutine(l->EveryFrame());
        else
            l->StartRoutine(l->Waits(0.01 + 0.001 * (i % 40)));
        loopers.push_back(l);
    }
    for (int i = 0; i < 10; ++i) loop.Frame(0.f);  // warm up

    int ticksBefore = 0;
    for (Looper* l : loopers) ticksBefore += l->ticks;
    state.counters["allocs_per_frame"] = bench::AllocsPerIteration(state, [&] { loop.Frame(0.f); });
    int ticks = -ticksBefore;
    for (Looper* l : loopers) ticks += l->ticks;
    state.counters["routines"] = static_cast<double>(scene.routines().size());
    state.counters["resumed_per_frame"] = static_cast<double>(ticks) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LiveRoutinesPerFrame)->Arg(10000)->Unit(benchmark::kMicrosecond);

class Kicker : public Component {
public:
    static inline std::int64_t kicks = 0;
    Kicker() { RegisterInvokable("Kick", [] { ++kicks; }); }
};

// Every call repeats once a frame, so all of them fire in every measured frame.
void BM_RepeatingTimedCallsPerFrame(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    constexpr float kFrame = 1.f / 60.f;
    Time::Reset();
    Time::SetFixedFrameTime(kFrame);
    Scene scene("bench");
    FrameLoop loop(&scene);
    GameObject* holder = scene.CreateObject("holder");
    for (int i = 0; i < count; ++i) holder->AddComponent<Kicker>()->InvokeRepeating("Kick", 0.f, kFrame);
    for (int i = 0; i < 10; ++i) loop.Frame(0.f);

    const std::int64_t before = Kicker::kicks;
    state.counters["allocs_per_frame"] = bench::AllocsPerIteration(state, [&] { loop.Frame(0.f); });
    state.counters["fired_per_frame"] =
        static_cast<double>(Kicker::kicks - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RepeatingTimedCallsPerFrame)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace meadow

BENCHMARK_MAIN();
