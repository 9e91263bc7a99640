#include "src/misc/HapticManager.h"

#include <string>

#include "engine/app/Services.h"
#include "engine/core/Log.h"
#include "engine/save/SaveStore.h"
#include "engine/scene/GameObject.h"

namespace meadow {
namespace {
constexpr const char* kSaveKey = "vibration_on";

}  // namespace

// One pattern through the installed service. A game controller's rumble is not a pattern
// service: on a desktop the first play of each kind is written to the diagnostics, and later
// ones are dropped quietly, so a long session's log stays readable.
void HapticManager::PlayOnce(HapticKind kind) {
    Haptics& service = Services::haptics();
    if (dynamic_cast<GamepadHaptics*>(&service)) {
        const unsigned bit = 1u << static_cast<unsigned>(kind);
        if (_unplayableReported & bit) return;
        _unplayableReported |= bit;
        Log::Diag("haptics: " + std::string(HapticKindName(kind)) +
                  " (no haptic-pattern service on this platform; further plays of it are not reported)");
        return;
    }
    service.Play(kind);
}

void HapticManager::Awake() { Load(); }

void HapticManager::Selection(bool continues) { Play(HapticKind::Selection, continues); }
void HapticManager::Seccess(bool continues) { Play(HapticKind::Success, continues); }
void HapticManager::Warning(bool continues) { Play(HapticKind::Warning, continues); }
void HapticManager::Failure(bool continues) { Play(HapticKind::Failure, continues); }
void HapticManager::Light(bool continues) { Play(HapticKind::LightImpact, continues); }
void HapticManager::Medium(bool continues) { Play(HapticKind::MediumImpact, continues); }
void HapticManager::Heavy(bool continues) { Play(HapticKind::HeavyImpact, continues); }
void HapticManager::Soft(bool continues) { Play(HapticKind::SoftImpact, continues); }

void HapticManager::TurnOffContinues() { isGoing = false; }

void HapticManager::ToggleOnOff() {
    _isOn = !_isOn;
    Light(false);
    Save();
}

void HapticManager::Load() {
    _isOn = Services::save().GetInt(kSaveKey, 1) == 1;
    UpdateUI();
}

void HapticManager::Save() {
    Services::save().SetInt(kSaveKey, _isOn ? 1 : 0);
    UpdateUI();
}

void HapticManager::UpdateUI() {
    if (GameObject* on = _onIcon.get()) on->SetActive(_isOn);
    if (GameObject* off = _offIcon.get()) off->SetActive(!_isOn);
}

void HapticManager::Play(HapticKind kind, bool continues) {
    if (!_isOn) return;
    PlayOnce(kind);
    if (continues) {
        isGoing = true;
        StartRoutine(MakeContinues(kind));
    }
}

// The pulse already waited for still plays after the flag is cleared, and the switch is not
// looked at again: a pattern runs on until stopped.
Routine HapticManager::MakeContinues(HapticKind kind) {
    while (isGoing) {
        co_await Wait(timeStep);
        PlayOnce(kind);
    }
}

}  // namespace meadow
