/*
 * Keeps an integer in step with its save key and label, loading it lazily and sending every
 * accepted Add through SetValue, which stores and redraws it.
 */
#include "src/game/NumberDisplay.h"

#include <cstdint>
#include <limits>

#include "engine/app/Services.h"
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
    // Set before Save and UpdateUI run: both load while the flag is clear, so setting it later
    // would recurse without end.
    _isLoaded = true;
    _value = Services::save().GetInt(_saveName, _defaultValue);
    Save();
    UpdateUI();
}

void NumberDisplay::Save() {
    if (!_isLoaded) Load();
    Services::save().SetInt(_saveName, _value);
}

void NumberDisplay::SetValue(int value) {
    _isLoaded = true;
    _value = value;
    Services::save().SetInt(_saveName, _value);
    UpdateUI();
}

void NumberDisplay::Add(int value) {
    if (!_isLoaded) Load();
    // Summed in 64 bits because 2147483647 + 1 would overflow an int before the range check could
    // refuse it.
    const std::int64_t sum = static_cast<std::int64_t>(_value) + value;
    if (sum < 0 || sum > std::numeric_limits<int>::max()) return;
    SetValue(static_cast<int>(sum));
}

void NumberDisplay::UpdateUI() {
    if (!_isLoaded) Load();
    if (_text) _text->SetText(NumberFormat::Format(_value, _displayFormat));
}

} // namespace meadow
