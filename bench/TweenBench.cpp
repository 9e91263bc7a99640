// Per-frame cost of 10,000 live tweens (floats, transform moves, looping sequences) and
// proof that a warm frame allocates nothing. Run: build/bench/TweenBench
//
// Wall time is noisy on a shared machine; bench/tween_callgrind.sh counts the instructions of
// 100 warm frames, and of the tween service's phase alone over as many frames, instead.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/app/FrameLoop.h"
#include "engine/core/Random.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "engine/tween/TweenManager.h"
#include "support/AllocsPerIteration.h"
#include "support/Callgrind.h"

namespace meadow {
namespace {

constexpr int kTweens = 10000;
constexpr int kSequences = 2;
constexpr int kPartsPerSequence = 5;

struct Herd {
    std::vector<float> values;
    std::vector<GameObject*> objects;
    int updates = 0;
    int callbacks = 0;
};

// Builds the mix: three fifths floats, the rest transform moves, plus looping sequences;
// every tween loops for ever so the set stays the same while it is measured.
void Populate(Scene& scene, Herd& herd) {
    TweenManager& tm = scene.GetSystem<TweenManager>();
    const int inSequences = kSequences * kPartsPerSequence;
    const int floats = (kTweens - inSequences) * 3 / 5;
    const int moves = kTweens - inSequences - floats;
    herd.values.assign(static_cast<std::size_t>(floats), 0.f);
    for (int i = 0; i < floats; ++i) {
        float* v = &herd.values[static_cast<std::size_t>(i)];
        Tween t = tm.To([v] { return *v; }, [v](float x) { *v = x; }, 1.f + static_cast<float>(i % 7),
                        0.5f + 0.01f * static_cast<float>(i % 50))
                      .SetEase(static_cast<Ease>(i % kEaseCount))
                      .SetLoops(-1, i % 2 ? LoopType::Yoyo : LoopType::Restart)
                      .SetDelay(0.001f * static_cast<float>(i % 10));
        if (i % 10 == 0) t.OnUpdate([&herd] { ++herd.updates; });
    }
    for (int i = 0; i < moves; ++i) {
        GameObject* go = scene.CreateObject("mover");
        go->transform().SetPosition({static_cast<float>(i % 100), 0.f, static_cast<float>(i / 100)});
        herd.objects.push_back(go);
        tm.Move(go->transform(), go->transform().position() + Vec3{0.f, 2.f, 1.f}, 0.8f + 0.01f * (i % 30))
            .SetLoops(-1, LoopType::Yoyo)
            .SetEase(Ease::InOutSine);
    }
    for (int s = 0; s < kSequences; ++s) {
        GameObject* go = scene.CreateObject("sequenced");
        Transform& t = go->transform();
        Sequence seq = tm.CreateSequence();
        seq.Append(tm.Jump(t, {3, 0, 0}, 1.f, 2, 0.6f))
            .Join(tm.Rotate(t, Quat::Euler(0, 90, 0), 0.6f))
            .Append(tm.Move(t, {3, 0, 3}, 0.4f).SetEase(Ease::Linear))
            .AppendCallback([&herd] { ++herd.callbacks; })
            .Append(tm.Scale(t, 1.5f, 0.3f).SetLoops(2, LoopType::Yoyo))
            .Append(tm.Move(t, {0, 0, 0}, 0.5f))
            .AppendInterval(0.1f)
            .SetLoops(-1, s % 2 ? LoopType::Yoyo : LoopType::Restart);
    }
}

// The mix built and warmed: delays over, every loop turned at least once.
struct WarmHerd {
    std::unique_ptr<Scene> scene;
    std::unique_ptr<FrameLoop> loop;
    Herd herd;

    WarmHerd() {
        Time::Reset();
        Time::SetFixedFrameTime(1.f / 60.f);
        Random::Seed(7);
        scene = std::make_unique<Scene>("bench");
        loop = std::make_unique<FrameLoop>(scene.get());
        Populate(*scene, herd);
        for (int i = 0; i < 120; ++i) loop->Frame(0.f);
    }
    ~WarmHerd() {
        scene.reset();
        Time::Reset();
    }
};

void BM_TenThousandTweensPerFrame(benchmark::State& state) {
    WarmHerd w;
    state.counters["allocs_per_frame"] = bench::AllocsPerIteration(state, [&] { w.loop->Frame(0.f); });
    state.counters["top_level_tweens"] = static_cast<double>(w.scene->GetSystem<TweenManager>().activeCount());
    state.counters["live_tweens"] = kTweens;
    benchmark::DoNotOptimize(w.herd.updates);
    benchmark::DoNotOptimize(w.herd.callbacks);
}
BENCHMARK(BM_TenThousandTweensPerFrame)->Unit(benchmark::kMicrosecond);

// The same tweens with the rest of the frame taken away: only the tween service's phase.
void BM_TenThousandTweensServiceOnly(benchmark::State& state) {
    WarmHerd w;
    TweenManager& tm = w.scene->GetSystem<TweenManager>();
    state.counters["allocs_per_frame"] = bench::AllocsPerIteration(state, [&] { tm.PostUpdate(1.f / 60.f); });
}
BENCHMARK(BM_TenThousandTweensServiceOnly)->Unit(benchmark::kMicrosecond);

// Labels read by bench/tween_callgrind.sh: "<frame|service> frames=<n>".
int RunCallgrind() {
    constexpr int kFrames = 100;
    WarmHerd w;
    TweenManager& tm = w.scene->GetSystem<TweenManager>();
    bench::Collect(true);
    for (int i = 0; i < kFrames; ++i) w.loop->Frame(0.f);
    bench::Collect(false);
    bench::Dump("frame frames=" + std::to_string(kFrames));
    bench::Collect(true);
    for (int i = 0; i < kFrames; ++i) tm.PostUpdate(1.f / 60.f);
    bench::Collect(false);
    bench::Dump("service frames=" + std::to_string(kFrames));
    return 0;
}

} // namespace
} // namespace meadow

int main(int argc, char** argv) { return meadow::bench::BenchMain(argc, argv, meadow::RunCallgrind); }
