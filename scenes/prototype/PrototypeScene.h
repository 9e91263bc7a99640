#pragma once

namespace meadow {

class Scene;

// The top-down prototype: sheep run at the shepherd, who leads them into the pen; more than
// ten sheep in the pen win the level, a sheep that runs into a wolf's circle loses it, and
// Space starts the level again. Arrow keys or WASD walk the shepherd; so does holding the
// pointer where he should go.
void BuildPrototypeScene(Scene& scene);

} // namespace meadow
