#pragma once

namespace meadow {

class Scene;

// A little round planet in space with sheep standing all over it and more sheep falling onto
// it from every side: each body falls towards the planet's centre and lands upright on the
// surface. A moon circles it; a title explains what is shown.
void BuildPlanetScene(Scene& scene);

} // namespace meadow
