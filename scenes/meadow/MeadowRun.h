#pragma once

namespace meadow {

class Scene;

// What a run of the game adds to the meadow scene: its figures for the run report and, when
// the command line asks for it, the built-in player.
void AddMeadowRunParts(Scene& scene, bool autoplay);

}  // namespace meadow
