#pragma once

#include <cstddef>

namespace meadow {

// Forced memory collection. C++ frees memory the moment nothing owns it, but the allocator
// keeps freed pages for reuse; after dropping a large structure (a rebuilt grid, a whole
// herd's worth of lists) a game can ask for those pages to go back to the system so the
// process does not keep its peak size for the rest of the run.
class Memory {
public:
    // Returns freed heap pages to the system. True when the allocator gave any back.
    // Costs a walk over the free lists, so call it after a rebuild, not every frame.
    static bool Collect();
    // Pages of this process in physical memory, in bytes (0 where it cannot be read).
    static std::size_t residentBytes();
};

} // namespace meadow
