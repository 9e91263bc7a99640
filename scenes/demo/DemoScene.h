#pragma once

namespace meadow {

class Scene;

// A small scene that shows the renderer: a lit, shadowed sheep made of primitives walking a
// circle with a procedural walk cycle, a wool puff of particles, a ground, tufts generated
// each frame by a compute kernel and drawn by one indirect draw, fog, and the main camera.
// The demo's UI (a label in rich text and a button) comes from BuildDemoUi.
void BuildDemoScene(Scene& scene);

} // namespace meadow
