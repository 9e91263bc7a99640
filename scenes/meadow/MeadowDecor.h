#pragma once
// Small touches that keep the meadow alive; none of them takes part in play.
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace meadow {

struct MeadowContext;
class Rigidbody;
class Transform;

// A butterfly's flight: the random kicks on its body send it fluttering, a soft spring holds
// it near its patch of air, and its look turns to the way it flies. Its body touches nothing.
class Flutter : public Component {
public:
    // Set by the scene
    Ref<Rigidbody> body;
    Ref<Transform> look;
    Vec3 home;
    float spring = 2.5f;  // per second squared, per metre away from home

    void FixedUpdate() override;
    void Update() override;
};

// Butterflies high over the meadow, above anything that walks or is thrown.
void BuildButterflies(MeadowContext& c);

} // namespace meadow
