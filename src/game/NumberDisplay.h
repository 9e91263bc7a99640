#pragma once
#include <limits>
#include <string>

#include "engine/scene/Ref.h"
#include "src/core/DisplayBase.h"

namespace meadow {

class Text;

// A saved integer shown as text: coins, wool, sheep. It reads its key at creation or at its
// first use, whichever comes first, writes it straight back, and then writes every change
// at once; there is no separate save step.
class NumberDisplay : public DisplayBase {
public:
    // Set by the scene
    std::string _saveName;
    Ref<Text> _text;
    std::string _displayFormat = "0";
    int _defaultValue = 0;
    // The most this counter holds. A larger saved value is played as this one, said once, and
    // left in the save until the counter next changes.
    int _ceiling = std::numeric_limits<int>::max();

    // Reading loads first; writing only sets the number in memory (no save, no label).
    int value();
    void value(int v) { _value = v; }

    void Load();
    void Save();
    // A counter not loaded yet takes the given number rather than reading its key.
    void SetValue(int value);
    // Refused, changing nothing, when the result would be negative or pass the ceiling.
    void Add(int value);
    void UpdateUI();

    bool isLoaded() const { return _isLoaded; }

    void Awake() override;

private:
    bool _isLoaded = false;
    // The save holds more than the ceiling, and no change has been written over it yet.
    bool _aboveCeiling = false;
    int _value = 0;
};

} // namespace meadow
