#pragma once

namespace meadow {

// Registers every scene of the game by build index.
void RegisterScenes();

} // namespace meadow
