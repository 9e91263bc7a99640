#include "src/misc/CircleClipper.h"

#include <algorithm>

#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/scene/GameObject.h"

namespace meadow {

void CircleClipper::OnTriggerEnter2D(Collider2D& other) {
    if (!sheepMask.Contains(other.gameObject().layer())) return;
    Rigidbody2D* body = other.attachedRigidbody();
    if (!body) return;
    const std::uint32_t id = body->instanceId();
    const bool already = std::any_of(_inside.begin(), _inside.end(), [id](const Inside& i) { return i.body == id; });
    _inside.push_back({other.instanceId(), id});
    if (!already) onSheepEnter.Invoke();
}

void CircleClipper::OnTriggerExit2D(Collider2D& other) {
    // By collider: one that has just left its body can no longer name it.
    const std::uint32_t id = other.instanceId();
    std::erase_if(_inside, [id](const Inside& i) { return i.collider == id; });
}

// Switched off, the circle forgets who was in it; back on, everyone inside enters anew.
void CircleClipper::OnDisable() { _inside.clear(); }

int CircleClipper::sheepInside() const {
    std::vector<std::uint32_t> bodies;
    for (const Inside& i : _inside)
        if (std::find(bodies.begin(), bodies.end(), i.body) == bodies.end()) bodies.push_back(i.body);
    return static_cast<int>(bodies.size());
}

} // namespace meadow
