// What mixing costs: 8 and 32 looping voices at assorted pitches and pans through the limiter,
// in the device's 1024-frame blocks, with 0 allocations per block once warm (every allocation
// in the process is counted). Run: build/bench/AudioBench. Instruction counts per second of
// audio, steadier than wall time: bench/audio_callgrind.sh.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/Mixer.h"
#include "support/AllocsPerIteration.h"
#include "support/Callgrind.h"

namespace meadow {
namespace {

constexpr int kBlock = 1024;

std::vector<Sound> Clips() {
    std::vector<Sound> clips;
    for (int k = 0; k < 4; ++k) {
        Sound s{"clip" + std::to_string(k), std::vector<float>(static_cast<std::size_t>(48000 * (k + 1) / 2))};
        for (std::size_t i = 0; i < s.samples.size(); ++i)
            s.samples[i] = 0.3f * std::sin(0.05f * static_cast<float>(i) * static_cast<float>(k + 1));
        clips.push_back(std::move(s));
    }
    return clips;
}

// A mixer with `voices` voices all playing, looped so none ends while measured.
std::unique_ptr<Mixer> Busy(const std::vector<Sound>& clips, int voices) {
    auto m = std::make_unique<Mixer>(voices);
    for (int v = 0; v < voices; ++v) {
        PlayParams p;
        p.loop = true;
        p.volume = 0.5f;
        p.pitch = 0.75f + 0.05f * static_cast<float>(v % 10);
        p.pan = -1.f + 2.f * static_cast<float>(v % 7) / 6.f;
        p.category = static_cast<SoundCategory>(v % kSoundCategoryCount);
        m->Play(clips[static_cast<std::size_t>(v) % clips.size()], p);
    }
    return m;
}

void BM_MixBlock(benchmark::State& state) {
    const int voices = static_cast<int>(state.range(0));
    const std::vector<Sound> clips = Clips();
    auto mixer = Busy(clips, voices);
    std::vector<std::int16_t> out(kBlock * 2);
    for (int i = 0; i < 20; ++i) mixer->Mix(out.data(), kBlock);  // warm up
    state.counters["allocs_per_block"] = bench::AllocsPerIteration(state, [&] {
        mixer->Mix(out.data(), kBlock);
        benchmark::DoNotOptimize(out.data());
    });
    state.counters["voices"] = mixer->activeVoices();
    // Seconds of audio mixed per second of wall time: above 1 keeps up with a device.
    state.counters["realtime_x"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBlock / 48000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixBlock)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

// One second of audio per voice count with instruction counting on, for callgrind.
int RunCallgrind() {
    const std::vector<Sound> clips = Clips();
    std::vector<std::int16_t> out(kBlock * 2);
    for (int voices : {8, 32}) {
        auto mixer = Busy(clips, voices);
        for (int i = 0; i < 5; ++i) mixer->Mix(out.data(), kBlock);
        bench::Dump("discard");
        bench::Collect(true);
        int frames = 0;
        for (; frames < 48000; frames += kBlock) mixer->Mix(out.data(), kBlock);
        bench::Collect(false);
        bench::Dump("voices-" + std::to_string(voices) + " frames=" + std::to_string(frames));
    }
    return 0;
}

}  // namespace
}  // namespace meadow

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--callgrind") == 0) return meadow::RunCallgrind();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
