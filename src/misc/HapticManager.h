#pragma once
#include "engine/haptics/Haptics.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Routine.h"
#include "src/core/Singleton.h"

namespace meadow {

class GameObject;

// The game's one vibration service, with the player's saved on/off switch ("vibration_on").
// Each kind plays once, or keeps pulsing every `timeStep` seconds until TurnOffContinues.
// Plays go to the platform's haptic-pattern service only: a device without one stays still,
// never falling back to a plain buzz or a game controller's rumble.
class HapticManager : public Singleton<HapticManager> {
public:
    // Set by the scene
    // Seconds between the pulses of a continuous pattern, read at every pulse.
    float timeStep = 0.2f;
    Ref<GameObject> _onIcon;
    Ref<GameObject> _offIcon;

    // Continuous patterns keep pulsing while this holds; one flag for all of them.
    bool isGoing = false;

    void Awake() override;

    void Selection(bool continues);
    void Seccess(bool continues);
    void Warning(bool continues);
    void Failure(bool continues);
    void Light(bool continues);
    void Medium(bool continues);
    void Heavy(bool continues);
    void Soft(bool continues);

    void TurnOffContinues();
    // For the switch in the menu: turning on confirms with a light tap.
    void ToggleOnOff();

    bool isOn() const { return _isOn; }

private:
    void Load();
    void Save();
    void UpdateUI();
    void Play(HapticKind kind, bool continues);
    Routine MakeContinues(HapticKind kind);
    void PlayOnce(HapticKind kind);

    bool _isOn = true;
    unsigned _unplayableReported = 0;  // one bit per kind already reported as unplayable
};

}  // namespace meadow
