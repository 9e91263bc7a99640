// Per-frame cost of live routines and timed calls, and proof that a warm frame allocates
// nothing. Run: build/bench/RoutineBench
#include <benchmark/benchmark.h>

#include "engine/app/FrameLoop.h"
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

    state.counters["allocs_per_frame"] = bench::AllocsPerIteration(state, [&] { loop.Frame(0.f); });
    state.counters["routines"] = static_cast<double>(scene.routines().size());
}
BENCHMARK(BM_LiveRoutinesPerFrame)->Arg(10000)->Unit(benchmark::kMicrosecond);

class Kicker : public Component {
public:
    int kicks = 0;
    Kicker() { RegisterInvokable("Kick", [this] { ++kicks; }); }
};

void BM_RepeatingTimedCallsPerFrame(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Time::Reset();
    Time::SetFixedFrameTime(1.f / 60.f);
    Scene scene("bench");
    FrameLoop loop(&scene);
    GameObject* holder = scene.CreateObject("holder");
    for (int i = 0; i < count; ++i) holder->AddComponent<Kicker>()->InvokeRepeating("Kick", 0.f, 0.05f + 0.01f * (i % 10));
    for (int i = 0; i < 10; ++i) loop.Frame(0.f);

    state.counters["allocs_per_frame"] = bench::AllocsPerIteration(state, [&] { loop.Frame(0.f); });
}
BENCHMARK(BM_RepeatingTimedCallsPerFrame)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace meadow

BENCHMARK_MAIN();
