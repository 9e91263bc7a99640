/*
 * Passes each raised cue straight to the single listener held here, and drops it when none is set.
 */
#include "src/core/SoundCue.h"

namespace meadow {

namespace {
SoundCues::Listener& Current() {
    static SoundCues::Listener listener;
    return listener;
}
}  // namespace

void SoundCues::Raise(SoundCue cue, Vec3 where) {
    if (Current()) Current()(cue, where);
}

void SoundCues::SetListener(Listener listener) { Current() = std::move(listener); }

}  // namespace meadow
