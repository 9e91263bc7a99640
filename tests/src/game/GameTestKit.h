#pragma once
#include <string>

#include "engine/scene/GameObject.h"
#include "engine/ui/Text.h"
#include "src/game/NumberDisplay.h"
#include "tests/support/TestWorld.h"

namespace meadow::test {

// A counter with its own label, created (and so loaded) at once unless `active` is false.
inline NumberDisplay* MakeCounter(TestWorld& w, const std::string& key, int defaultValue = 0, bool active = true,
                                  const std::string& format = "0") {
    GameObject* go = w.Create(key.c_str());
    go->SetActive(active);
    Text* label = w.Create("label", &go->transform())->AddComponent<Text>();
    return go->AddComponent<NumberDisplay>([&](NumberDisplay& d) {
        d._saveName = key;
        d._text = label;
        d._defaultValue = defaultValue;
        d._displayFormat = format;
    });
}

inline std::string Shown(NumberDisplay* d) { return d->_text ? d->_text->text : std::string("<no label>"); }

} // namespace meadow::test
