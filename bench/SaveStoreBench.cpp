// What a saved counter costs the frame: a write committed to the file (WAL, synchronous
// NORMAL, no sync per write) and a read from memory; and how the slowest writes and the log's
// size behave when writes come as a game makes them, spaced out and then in a burst.
#include "engine/save/SaveStore.h"
#include "support/AllocCounter.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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
    const std::string& path() const { return _path; }

private:
    std::string _path;
};

// The calling thread's allocations only: the store's background thread copying the log back
// allocates too, but not inside the caller's frame.
void ReportAllocations(benchmark::State& state, std::uint64_t before) {
    state.counters["allocs/op"] = benchmark::Counter(
        static_cast<double>(meadow::bench::ThreadAllocationCount() - before), benchmark::Counter::kAvgIterations);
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
    const auto before = meadow::bench::ThreadAllocationCount();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        store->SetInt("coins", value++);
        worst = std::max(worst, std::chrono::steady_clock::now() - start);
    }
    ReportAllocations(state, before);
    state.counters["worst_us"] = std::chrono::duration<double, std::micro>(worst).count();
}
BENCHMARK(BM_SetIntFile);

double Percentile(std::vector<double> samples, double fraction) {
    if (samples.empty()) return 0.0;
    const auto at = static_cast<std::size_t>(fraction * static_cast<double>(samples.size() - 1) + 0.5);
    std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(at), samples.end());
    return samples[at];
}

double LogMiB(const std::string& file) {
    std::error_code ec;
    const auto size = fs::file_size(file + "-wal", ec);
    return ec ? 0.0 : static_cast<double>(size) / (1024.0 * 1024.0);
}

void ReportPercentiles(benchmark::State& state, const std::string& name, const std::vector<double>& us) {
    state.counters[name + "_p50_us"] = Percentile(us, 0.50);
    state.counters[name + "_p99_us"] = Percentile(us, 0.99);
    state.counters[name + "_p99.9_us"] = Percentile(us, 0.999);
    state.counters[name + "_max_us"] = us.empty() ? 0.0 : *std::max_element(us.begin(), us.end());
}

// Counters changing a few at a time, one write every millisecond (range 0 of them), then a
// burst of writes back to back (range 1). Reports the write times of each phase and of both,
// the log's largest size, its size 300 ms after the burst, and how long after the burst it
// was back within 4 MiB.
void BM_SetIntSpacedThenBurst(benchmark::State& state) {
    const int spaced = static_cast<int>(state.range(0));
    const int burst = static_cast<int>(state.range(1));
    const std::array<std::string, 8> keys = {"coins", "wool", "sheep", "shaver_level",
                                             "house_level", "vibration", "sold", "bought"};
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        TempDir dir;
        const std::string file = dir.File();
        auto store = meadow::SaveStore::Open(file);
        if (!store->persistent()) {
            state.SkipWithError("save file not writable");
            return;
        }
        std::vector<double> spacedUs, burstUs;
        spacedUs.reserve(static_cast<std::size_t>(spaced));
        burstUs.reserve(static_cast<std::size_t>(burst));
        double largestMiB = 0.0;
        int value = 0;
        const auto timedWrite = [&](std::vector<double>& into) {
            const auto start = Clock::now();
            store->SetInt(keys[static_cast<std::size_t>(value) % keys.size()], value);
            into.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
            ++value;
        };
        // Writes taken off the processor by a busy machine show as slow ones; this counts them.
        rusage usageBefore{};
        getrusage(RUSAGE_THREAD, &usageBefore);
        auto next = Clock::now();
        for (int i = 0; i < spaced; ++i) {
            next += std::chrono::milliseconds(1);
            std::this_thread::sleep_until(next);
            timedWrite(spacedUs);
            if (i % 64 == 0) largestMiB = std::max(largestMiB, LogMiB(file));
        }
        for (int i = 0; i < burst; ++i) timedWrite(burstUs);
        const auto burstEnd = Clock::now();
        rusage usageAfter{};
        getrusage(RUSAGE_THREAD, &usageAfter);
        largestMiB = std::max(largestMiB, LogMiB(file));

        double after300 = -1.0;
        double boundedAfterMs = -1.0;
        while (Clock::now() - burstEnd < std::chrono::seconds(3) && (after300 < 0.0 || boundedAfterMs < 0.0)) {
            const double sinceMs = std::chrono::duration<double, std::milli>(Clock::now() - burstEnd).count();
            const double size = LogMiB(file);
            if (boundedAfterMs < 0.0 && size <= 4.0) boundedAfterMs = sinceMs;
            if (after300 < 0.0 && sinceMs >= 300.0) after300 = size;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ReportPercentiles(state, "spaced", spacedUs);
        ReportPercentiles(state, "burst", burstUs);
        std::vector<double> all = spacedUs;
        all.insert(all.end(), burstUs.begin(), burstUs.end());
        ReportPercentiles(state, "all", all);
        state.counters["over_200us"] = static_cast<double>(
            std::count_if(all.begin(), all.end(), [](double us) { return us > 200.0; }));
        state.counters["preempted"] = static_cast<double>(usageAfter.ru_nivcsw - usageBefore.ru_nivcsw);
        state.counters["log_largest_MiB"] = largestMiB;
        state.counters["log_300ms_after_MiB"] = after300;
        state.counters["log_within_4MiB_after_ms"] = boundedAfterMs;
        store.reset();
        if (meadow::SaveStore::Open(file)->GetInt(keys[static_cast<std::size_t>(value - 1) % keys.size()], -1) !=
            value - 1)
            state.SkipWithError("the last write did not survive a reopen");
    }
}
BENCHMARK(BM_SetIntSpacedThenBurst)
    ->ArgNames({"spaced", "burst"})
    ->Args({3000, 20000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Counters write back what they just read; that must cost next to nothing.
void BM_SetIntFileUnchanged(benchmark::State& state) {
    TempDir dir;
    auto store = meadow::SaveStore::Open(dir.File());
    store->SetInt("coins", 5);
    const auto before = meadow::bench::ThreadAllocationCount();
    for (auto _ : state) store->SetInt("coins", 5);
    ReportAllocations(state, before);
}
BENCHMARK(BM_SetIntFileUnchanged);

void BM_SetIntMemory(benchmark::State& state) {
    auto store = meadow::SaveStore::InMemory();
    store->SetInt("coins", -1);
    int value = 0;
    const auto before = meadow::bench::ThreadAllocationCount();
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
    const auto before = meadow::bench::ThreadAllocationCount();
    for (auto _ : state) benchmark::DoNotOptimize(store->GetInt(key, 0));
    ReportAllocations(state, before);
}
BENCHMARK(BM_GetIntFile)->ArgName("hit")->Arg(1)->Arg(0);

} // namespace

BENCHMARK_MAIN();
