// Preloaded into the game by the tests (LD_PRELOAD): the process's first fsync or fdatasync
// takes MEADOW_SLOW_SYNC_MS milliseconds (6,000 if unset) before it runs, as on a phone's
// busy disk; every later one runs at once.
#include <dlfcn.h>
#include <time.h>

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<int> g_syncs{0};

void MaybeStall() {
    if (g_syncs.fetch_add(1) != 0) return;
    const char* text = std::getenv("MEADOW_SLOW_SYNC_MS");
    const long ms = text ? std::atol(text) : 6000;
    timespec left{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0) {
    }
}

template <class Fn>
Fn Next(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
    static const auto real = Next<int (*)(int)>("fsync");
    MaybeStall();
    return real(fd);
}

extern "C" int fdatasync(int fd) {
    static const auto real = Next<int (*)(int)>("fdatasync");
    MaybeStall();
    return real(fd);
}
