#pragma once
#include <cstdint>
#include <functional>
#include <string_view>

#include "engine/tween/Ease.h"

namespace meadow {

class Object;
class TweenNode;

// How a looping tween starts its next loop: from the start again, or back the way it came.
enum class LoopType : std::uint8_t { Restart, Yoyo };

// A handle to a tween living in a scene's TweenManager. Copying it is free; it never owns
// the tween. Once the tween has finished or been killed (or its scene is gone) every call
// is a silent no-op and active() answers false, so a game may keep handles as long as it
// likes.
//
// Timing settings (delay, loops) only take before the tween first runs and before it is
// placed in a sequence: a sequence lays its children out when they are added.
class Tween {
public:
    Tween() = default;

    // Still going: not finished, not killed, its scene alive.
    bool active() const;
    // One loop, without the delay (a sequence: its whole timeline).
    float duration() const;
    // Played time since the end of the delay, across loops.
    float elapsed() const;

    Tween& SetDelay(float seconds);
    Tween& SetEase(Ease ease);
    // By standard name, as a tuning file writes it; an unknown name keeps the current ease
    // and says so.
    Tween& SetEase(std::string_view name);
    // count -1 loops for ever (inside a sequence, once).
    Tween& SetLoops(int count, LoopType type = LoopType::Restart);
    // Values are rounded to whole numbers.
    Tween& SetSnapping(bool snap = true);
    // The end value is an offset from the start value, read when the tween starts.
    Tween& SetRelative(bool relative = true);
    // Ties the tween to an object: it stops silently, touching nothing, once the object is
    // destroyed, and TweenManager::KillTweensOf finds it. A transform and its game object
    // count as the same object. Transform builders set this themselves.
    Tween& SetTarget(const Object* target);
    // Advances in unscaled time, so it runs while the game is paused.
    Tween& SetIgnoreTimeScale(bool ignore = true);
    // After every step that moved the tween, once the value has been set.
    Tween& OnUpdate(std::function<void()> callback);
    // Once, when the last loop ends (inside a sequence: each time the sequence plays it to
    // its end).
    Tween& OnComplete(std::function<void()> callback);

    // Stops the tween where it is; with `complete`, first jumps it to its end, which sets the
    // end value and runs its completion callback.
    void Kill(bool complete = false);

    bool operator==(const Tween&) const = default;

protected:
    friend class TweenManager;
    friend class Sequence;
    TweenNode* node() const;

    std::uint32_t _manager = 0;  // 0: an empty handle
    std::uint32_t _slot = 0;
    std::uint32_t _generation = 0;
};

} // namespace meadow
