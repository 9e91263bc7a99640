#pragma once

namespace meadow {

class Scene;

// The demo's screen overlay: a panel with a label in coloured rich text and a button whose
// clicks rewrite the label.
void BuildDemoUi(Scene& scene);

} // namespace meadow
