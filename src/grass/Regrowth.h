#pragma once
#include "engine/scene/Routine.h"

namespace meadow {

// The height of a hidden grass point: below the ground, where none of its blades shows.
inline constexpr float kHiddenY = -10.f;

// Grazed grass growing back: `setHidden(true)` at once, `setHidden(false)` after `seconds` of
// game time. The callable is kept in the routine's frame, which comes from the block pool, so
// a meal allocates nothing more.
template <class SetHidden>
Routine HideForAWhile(float seconds, SetHidden setHidden) {
    setHidden(true);
    co_await Wait(seconds);
    setHidden(false);
}

}  // namespace meadow
