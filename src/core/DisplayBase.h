#pragma once
#include "engine/scene/Component.h"

namespace meadow {

// A UI panel that can be shown and hidden: its own object's active flag, nothing more.
class DisplayBase : public Component {
public:
    virtual void Show();
    virtual void Hide();
};

} // namespace meadow
