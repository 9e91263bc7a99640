#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace meadow {

class Collider2D;

// A wolf's circle in the top-down prototype. Its object carries a trigger 2D collider (a
// circle); when a sheep's 2D body (a collider on `sheepMask` that belongs to a body) comes
// into it, `onSheepEnter` is raised, once per entry of that body however many of its
// colliders cross the edge.
class CircleClipper : public Component {
public:
    // Set by the scene
    LayerSet sheepMask = LayerSet::All();
    GameEvent onSheepEnter;

    void OnTriggerEnter2D(Collider2D& other) override;
    void OnTriggerExit2D(Collider2D& other) override;
    void OnDisable() override;

    // Sheep bodies inside right now.
    int sheepInside() const;

private:
    struct Inside {
        std::uint32_t collider;
        std::uint32_t body;
    };
    std::vector<Inside> _inside;
};

} // namespace meadow
