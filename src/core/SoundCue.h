#pragma once
#include <cstdint>
#include <functional>

#include "engine/core/Math.h"

namespace meadow {

// Moments of play that are heard but have no event of their own. The game raises each where
// it happens, with the place in the world; the scene's sound voices them. Nothing listens in
// a scene without sound, and listening changes nothing in play.
enum class SoundCue : std::uint8_t {
    Munch,        // a sheep ate a cell's grass
    SheepFull,    // a sheep's wool is ready for shearing
    Suck,         // a sucker's tube took a sheep
    TankDrop,     // a sucked sheep dropped into the glass tank
    Shears,       // wool came off a sheep
    Landing,      // a shorn sheep landed back on the meadow
    Splash,       // a sheep went into the washer's water
    FlyingWool,   // one wool icon flew off to the shepherd
    FlyingCoin,   // one coin icon flew off to the shepherd
    FlyingSheep,  // one sheep icon flew off to the shepherd
    LandGrowing,  // the fence began to grow outwards
};

class SoundCues {
public:
    using Listener = std::function<void(SoundCue cue, Vec3 where)>;
    static void Raise(SoundCue cue, Vec3 where);
    // One listener at a time; an empty one stops listening.
    static void SetListener(Listener listener);
};

}  // namespace meadow
