#pragma once

#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/scene/Transform.h"
#include "src/herd/Sheep.h"
#include "src/wool/ShavingMachine.h"
#include "src/core/SoundCue.h"

namespace meadow {

// What the two shearing machines share besides the dummy (src/herd/DummySheep.h) and their reach
// (src/wool/FullSheepSearch.h): shearing a sheep that no dummy can carry.

// A hidden sheep with no dummy to carry it would stay hidden for good: its wool goes to the
// machine and it comes back shorn where it stood.
inline void ShearInPlace(ShavingMachine& machine, Sheep& sheep) {
    const Vec3 at = sheep.transform().position();
    const Quat rotation = sheep.transform().rotation();
    machine.AddWool(Random::Range(3.f, 6.f));
    SoundCues::Raise(SoundCue::Shears, at);
    sheep.Show(at, rotation, false);
}

}  // namespace meadow
