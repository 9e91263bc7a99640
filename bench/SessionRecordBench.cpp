// What recording a session costs a frame: gathering its input and writing the frame to the
// file (one write and a flush, so a killed session keeps it), idle and with a finger moving;
// and how fast a replay reads frames back.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/app/SessionRecord.h"
#include "support/AllocCounter.h"

namespace {

namespace fs = std::filesystem;
using namespace meadow;

struct TempRecord {
    std::string dir;
    TempRecord() {
        std::string pattern = (fs::temp_directory_path() / "meadow-record-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) dir = pattern;
    }
    ~TempRecord() {
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
    std::string File() const { return (fs::path(dir) / "bench.rec").string(); }
};

session::Start BenchStart() {
    session::Start s;
    s.scene = "meadow";
    s.width = 540;
    s.height = 960;
    s.files = {{"tuning", std::string(6000, ' ')}};
    s.save = {{"coins", 10}, {"wool", 3}};
    return s;
}

// Arg: pointer moves a frame (0 idle, 2 a finger steering on a fast touch screen).
void BM_RecordFrame(benchmark::State& state) {
    TempRecord tmp;
    std::string error;
    auto w = session::Writer::Create(tmp.File(), error);
    if (!w) {
        state.SkipWithError(error.c_str());
        return;
    }
    w->WriteStart(BenchStart());
    const int moves = static_cast<int>(state.range(0));
    float x = 0.f;
    const std::uint64_t before = bench::ThreadAllocationCount();
    for (auto _ : state) {
        for (int i = 0; i < moves; ++i)
            w->AddInput(InputEvent::PointerMove({x += 0.5f, 480.f}).From(InputEvent::Origin::Touch));
        w->EndFrame(1.f / 60.f);
    }
    state.counters["allocs/frame"] = benchmark::Counter(static_cast<double>(bench::ThreadAllocationCount() - before),
                                                        benchmark::Counter::kAvgIterations);
    state.counters["bytes/frame"] =
        benchmark::Counter(static_cast<double>(fs::file_size(tmp.File())) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_RecordFrame)->Arg(0)->Arg(2);

// Frames of a minute of play (two moves each) read back as a replay reads them.
void BM_ReplayFrames(benchmark::State& state) {
    TempRecord tmp;
    std::string error;
    {
        auto w = session::Writer::Create(tmp.File(), error);
        if (!w) {
            state.SkipWithError(error.c_str());
            return;
        }
        w->WriteStart(BenchStart());
        for (int f = 0; f < 3600; ++f) {
            w->AddInput(InputEvent::PointerMove({static_cast<float>(f), 480.f}).From(InputEvent::Origin::Touch));
            w->AddInput(InputEvent::PointerMove({static_cast<float>(f), 470.f}).From(InputEvent::Origin::Touch));
            w->EndFrame(1.f / 60.f);
        }
        w->Finish(3600, {});
    }
    session::Frame frame;
    std::int64_t frames = 0;
    for (auto _ : state) {
        auto r = session::Reader::Open(tmp.File(), error);
        while (r && r->Next(frame)) ++frames;
        benchmark::DoNotOptimize(frames);
    }
    state.SetItemsProcessed(frames);
}
BENCHMARK(BM_ReplayFrames)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
