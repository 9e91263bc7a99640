#pragma once
#include <cstdint>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace meadow {

// Carried by every template the pool recycles. A copy is either in use (active, wherever its
// user put it) or waiting (inactive under the pool manager, listed once in its template's
// queue).
class PoolObject : public Component {
public:
    PoolObject();

    // Key of the template this copy was made from; the pool sets it once, at the copy's making.
    // Zero for a copy made without the pool.
    int poolKey = 0;

    // Gives the copy back now.
    virtual void DestroyPoolObject();
    // Gives the copy back after `delay` seconds, unless it is given back or reused first.
    virtual void DestroyPoolObject(float delay);
    // Places and activates the copy; the pool calls it on every hand-out. Overrides call the
    // base first.
    virtual void Reuse(Vec3 position, Quat rotation);

protected:
    // Runs first when the copy is given back, while it is still active and in place.
    virtual void OnDestroyPoolObject() {}

    // A copy made in the middle of a frame first moves in the next one; a reused copy may sit
    // anywhere in the frame's order, so it checks this to wait just the same.
    bool HandedOutThisFrame() const;
    // Leaves play at the end of this frame: back to the pool if it came from one, destroyed
    // otherwise.
    void Retire();

private:
    std::int64_t _handedOutFrame = -1;
};

}  // namespace meadow
