#pragma once
// Switches callgrind's instruction counting on and off around a measured stretch and dumps
// the count under a label the bench's script reads. Without valgrind's header both do nothing.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define MEADOW_CALLGRIND 1
#endif

namespace meadow::bench {

#ifdef MEADOW_CALLGRIND
inline void Collect(bool on) {
    static bool collecting = false;
    if (on != collecting) CALLGRIND_TOGGLE_COLLECT;
    collecting = on;
}
inline void Dump(const std::string& label) { CALLGRIND_DUMP_STATS_AT(label.c_str()); }
#else
inline void Collect(bool) {}
inline void Dump(const std::string&) {}
#endif

// A bench's main: with `--callgrind` it runs `underCallgrind` (the stretches its script
// counts) instead of the benchmarks.
inline int BenchMain(int argc, char** argv, int (*underCallgrind)()) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--callgrind") == 0) return underCallgrind();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace meadow::bench
