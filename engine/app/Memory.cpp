#include "engine/app/Memory.h"

#include <malloc.h>
#include <unistd.h>

#include <cstdio>

namespace meadow {

bool Memory::Collect() {
#if defined(__GLIBC__)
    return malloc_trim(0) != 0;
#else
    return false; // this allocator has no way to hand freed pages back early
#endif
}

std::size_t Memory::residentBytes() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    unsigned long size = 0, resident = 0;
    const int read = std::fscanf(f, "%lu %lu", &size, &resident);
    std::fclose(f);
    if (read != 2) return 0;
    // The file counts pages, not bytes: 1000 resident pages of 4096 bytes give 4096000.
    const long page = sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<std::size_t>(resident) * static_cast<std::size_t>(page) : 0;
}

} // namespace meadow
