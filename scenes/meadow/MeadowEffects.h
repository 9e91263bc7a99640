#pragma once
// Effects that show what the machines and the buildings are doing; none of them changes play.
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace meadow {

class Collider;
class ParticleSystem;
class Scene;
class SheepWasher;
class Transform;

// Confetti in the meadow's colours, `height` above the building's foot: one emitter per colour,
// idle until a celebration bursts them, with room made up front so a burst allocates nothing.
std::vector<ParticleSystem*> BuildConfetti(Scene& scene, Transform& building, float height);

// The wash, while a sheep is in the washer: foam and the shower over the tub play for as long
// as a carried dummy is in it, and a splash of water bursts from the washer's own water effect
// as each one comes down into it.
class WashShow : public Component {
public:
    // Set by the scene
    Ref<SheepWasher> washer;
    Ref<Transform> tub;      // centre and turn of the box a washed sheep passes through
    Vec3 tubHalfExtents{1.f, 1.f, 1.f};
    LayerSet carried;        // the layer of dummies being carried
    Ref<ParticleSystem> foam;
    Ref<ParticleSystem> shower;

    bool washing() const { return _inside > 0; }
    int splashes() const { return _splashes; }

    void Awake() override;
    void Update() override;

private:
    std::vector<Collider*> _found;
    int _inside = 0;
    int _splashes = 0;
};

} // namespace meadow
