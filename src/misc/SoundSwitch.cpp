/*
 * The saved flag is loaded by whichever runs first: Awake, isOn or ToggleOnOff. Each load or save
 * then passes it on to the category volumes and the icons.
 */
#include "src/misc/SoundSwitch.h"

#include "engine/app/Services.h"
#include "engine/audio/Audio.h"
#include "engine/save/SaveStore.h"
#include "engine/scene/GameObject.h"

namespace meadow {

void SoundSwitch::Awake() {
    if (!_isLoaded) Load();
}

bool SoundSwitch::isOn() {
    if (!_isLoaded) Load();
    return _isOn;
}

void SoundSwitch::ToggleOnOff() {
    // Without this load, a first toggle over a saved off would flip the default true to false and
    // store off again.
    if (!_isLoaded) Load();
    _isOn = !_isOn;
    Save();
}

void SoundSwitch::Load() {
    _isLoaded = true;
    _isOn = Services::save().GetInt(_saveName, 1) == 1;
    Apply();
    UpdateUI();
}

void SoundSwitch::Save() {
    Services::save().SetInt(_saveName, _isOn ? 1 : 0);
    Apply();
    UpdateUI();
}

void SoundSwitch::Apply() {
    for (SoundCategory c : _categories) Services::audio().SetCategoryVolume(c, _isOn ? 1.f : 0.f);
}

void SoundSwitch::UpdateUI() {
    if (GameObject* on = _onIcon.get()) on->SetActive(_isOn);
    if (GameObject* off = _offIcon.get()) off->SetActive(!_isOn);
}

}  // namespace meadow
