/*
 * Registers the cleanup under a name, by which a repeating timer then calls it, pool first,
 * allocator second.
 */
#include "src/misc/GCCollectCall.h"

#include "engine/app/Memory.h"

namespace meadow {

void GCCollectCall::Awake() {
    RegisterInvokable("CollectGarbage", [this] { CollectGarbage(); });
    InvokeRepeating("CollectGarbage", 60.f, 60.f);
}

void GCCollectCall::CollectGarbage() {
    if (releasePoolMemory) releasePoolMemory();
    Memory::Collect();
}

} // namespace meadow
