#pragma once
#include <string>
#include <vector>

#include "engine/audio/Mixer.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace meadow {

class GameObject;

// A player's saved on/off switch over some sound categories ("sound_on" over effects and
// the UI, "music_on" over the music), kept like the vibration switch: 1 = on, any other
// stored value = off, a missing key reads as on; only a toggle writes it. It is read at
// creation or at first use and the service's volumes follow it from then on, so a saved off
// is silent from the first frame.
class SoundSwitch : public Component {
public:
    // Set by the scene
    std::string _saveName;
    std::vector<SoundCategory> _categories;
    Ref<GameObject> _onIcon;
    Ref<GameObject> _offIcon;

    void Awake() override;

    // For the switch in the menu.
    void ToggleOnOff();
    bool isOn();

private:
    void Load();
    void Save();
    void UpdateUI();
    void Apply();

    bool _isOn = true;
    bool _isLoaded = false;
};

}  // namespace meadow
