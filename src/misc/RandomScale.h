#pragma once
#include "engine/scene/Component.h"

namespace meadow {

// Gives its object a random even size between 0.7 and 1.2 when it starts, once.
class RandomScale : public Component {
public:
    void Start() override;
};

} // namespace meadow
