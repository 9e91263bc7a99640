/*
 * Keeps a number, its saved copy and its label in step. Whichever of Awake, a read, a save or a
 * label refresh comes first triggers the load.
 */
#include "src/game/NumberDisplay.h"

#include <cstdint>
#include <limits>

#include "engine/app/Services.h"
#include "engine/core/Log.h"
#include "engine/save/SaveStore.h"
#include "engine/ui/Text.h"
#include "src/core/NumberFormat.h"

namespace meadow {

void NumberDisplay::Awake() {
    if (!_isLoaded) Load();
}

int NumberDisplay::value() {
    if (!_isLoaded) Load();
    return _value;
}

void NumberDisplay::Load() {
    // Set before the work below, because Save and UpdateUI would otherwise call Load again without
    // end.
    _isLoaded = true;
    _value = Services::save().GetInt(_saveName, _defaultValue);
    if (_value > _ceiling) {
        Log::Diag("save key \"" + _saveName + "\" holds " + std::to_string(_value) +
                  ", more than the game holds; playing with " + std::to_string(_ceiling) +
                  " (the saved value stays until it changes)");
        _value = _ceiling;
        // Makes Save skip its write. With a ceiling of 100 and 150 saved, play starts at 100 and
        // the save keeps 150; Add(-30) then stores 70.
        _aboveCeiling = true;
    }
    Save();
    UpdateUI();
}

void NumberDisplay::Save() {
    if (!_isLoaded) Load();
    if (_aboveCeiling) return;
    Services::save().SetInt(_saveName, _value);
}

void NumberDisplay::SetValue(int value) {
    _isLoaded = true;
    // Setting the number it already plays with is no change of the saved one.
    if (_aboveCeiling && value == _value) {
        UpdateUI();
        return;
    }
    _aboveCeiling = false;
    _value = value;
    Services::save().SetInt(_saveName, _value);
    UpdateUI();
}

void NumberDisplay::Add(int value) {
    if (!_isLoaded) Load();
    // Summed in 64 bits, so a result past the int range is refused instead of overflowing.
    const std::int64_t sum = static_cast<std::int64_t>(_value) + value;
    if (sum < 0 || sum > _ceiling) return;
    SetValue(static_cast<int>(sum));
}

void NumberDisplay::UpdateUI() {
    if (!_isLoaded) Load();
    if (_text) _text->SetText(NumberFormat::Format(_value, _displayFormat));
}

} // namespace meadow
