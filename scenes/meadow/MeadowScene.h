#pragma once

namespace meadow {

class Scene;
struct MeadowTuning;

// The game: a fenced meadow at the saved house level with its grass, the herd and the
// shepherd, the house, the shaving machine with the machines that feed it, the two stores,
// the menus, the follow camera and the reward effects, all numbers from `tuning`.
void BuildMeadowScene(Scene& scene, const MeadowTuning& tuning);

// Whether the meadows built from now on show the frame-rate overlay (the game's --fps).
void SetMeadowFrameRateOverlay(bool on);

} // namespace meadow
