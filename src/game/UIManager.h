#pragma once
#include "engine/scene/Ref.h"
#include "src/core/DisplayBase.h"
#include "src/core/Singleton.h"

namespace meadow {

// Holds the three menu panels the game controller switches between.
class UIManager : public Singleton<UIManager> {
public:
    // Set by the scene
    Ref<DisplayBase> mainMenu;
    Ref<DisplayBase> inGameMenu;
    Ref<DisplayBase> endGameMenu;
};

} // namespace meadow
