// What a saved counter costs the frame: a write committed to the file (WAL, synchronous
// NORMAL, no sync per write) and a read from memory.
#include "engine/save/SaveStore.h"
#include "support/AllocCounter.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "meadow-save-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) _path = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        if (!_path.empty()) fs::remove_all(_path, ec);
    }
    std::string File() const { return (fs::path(_path) / "save.db").string(); }

private:
    std::string _path;
};

void ReportAllocations(benchmark::State& state, std::uint64_t before) {
    state.counters["allocs/op"] = benchmark::Counter(
        static_cast<double>(meadow::bench::AllocationCount() - before), benchmark::Counter::kAvgIterations);
}

// A changed value each time, so every call is a real committed write.
void BM_SetIntFile(benchmark::State& state) {
    TempDir dir;
    auto store = meadow::SaveStore::Open(dir.File());
    if (!store->persistent()) state.SkipWithError("save file not writable");
    store->SetInt("coins", -1);
    int value = 0;
    // The slowest single write shows whether any of them waited for the disk (a checkpoint
    // run inside the write would).
    std::chrono::steady_clock::duration worst{};
    const auto before = meadow::bench::AllocationCount();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        store->SetInt("coins", value++);
        worst = std::max(worst, std::chrono::steady_clock::now() - start);
    }
    ReportAllocations(state, before);
    state.counters["worst_us"] = std::chrono::duration<double, std::micro>(worst).count();
}
BENCHMARK(BM_SetIntFile);

// Counters write back what they just read; that must cost next to nothing.
void BM_SetIntFileUnchanged(benchmark::State& state) {
    TempDir dir;
    auto store = meadow::SaveStore::Open(dir.File());
    store->SetInt("coins", 5);
    const auto before = meadow::bench::AllocationCount();
    for (auto _ : state) store->SetInt("coins", 5);
    ReportAllocations(state, before);
}
BENCHMARK(BM_SetIntFileUnchanged);

void BM_SetIntMemory(benchmark::State& state) {
    auto store = meadow::SaveStore::InMemory();
    store->SetInt("coins", -1);
    int value = 0;
    const auto before = meadow::bench::AllocationCount();
    for (auto _ : state) store->SetInt("coins", value++);
    ReportAllocations(state, before);
}
BENCHMARK(BM_SetIntMemory);

// Reads come from memory; the store holds as many keys as the game uses and then some.
void BM_GetIntFile(benchmark::State& state) {
    TempDir dir;
    auto store = meadow::SaveStore::Open(dir.File());
    for (int i = 0; i < 32; ++i) store->SetInt("counter_" + std::to_string(i), i);
    const bool hit = state.range(0) != 0;
    const std::string key = hit ? "counter_17" : "counter_missing";
    const auto before = meadow::bench::AllocationCount();
    for (auto _ : state) benchmark::DoNotOptimize(store->GetInt(key, 0));
    ReportAllocations(state, before);
}
BENCHMARK(BM_GetIntFile)->ArgName("hit")->Arg(1)->Arg(0);

} // namespace

BENCHMARK_MAIN();
