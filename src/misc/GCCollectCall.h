#pragma once
#include <functional>

#include "engine/scene/Component.h"

namespace meadow {

// Every 60 seconds, the first time 60 seconds after creation, hands memory the game no
// longer uses back to the system.
class GCCollectCall : public Component {
public:
    // Filled by the object pool with what gives its idle copies' memory back; empty while
    // there is no pool. Called before the allocator trims, so what it frees is trimmed too.
    static inline std::function<void()> releasePoolMemory;

    void Awake() override;
    // There is no garbage collector to force in C++: memory goes the moment nothing owns it.
    // What can still be given back is what the pool keeps for reuse and the free pages the
    // allocator holds on to, so this releases the first and trims the second.
    void CollectGarbage();
};

} // namespace meadow
