#include "engine/physics/ContactDispatcher.h"

namespace meadow {

bool ContactDispatcher::needsCollision(const btCollisionObject* a, const btCollisionObject* b) {
    if (a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject()) return false;
    return btCollisionDispatcher::needsCollision(a, b);
}

btPersistentManifold* ContactDispatcher::getNewManifold(const btCollisionObject* b0, const btCollisionObject* b1) {
    btPersistentManifold* m = btCollisionDispatcher::getNewManifold(b0, b1);
    // The base appends the manifold and stores its index in m_index1a.
    _touching.resize(static_cast<std::size_t>(getNumManifolds()), 0);
    _touching[static_cast<std::size_t>(m->m_index1a)] = 0;
    return m;
}

void ContactDispatcher::releaseManifold(btPersistentManifold* manifold) {
    // The base swaps the last manifold into the freed slot; mirror that.
    const std::size_t slot = static_cast<std::size_t>(manifold->m_index1a);
    const std::size_t last = static_cast<std::size_t>(getNumManifolds() - 1);
    _touching[slot] = _touching[last];
    btCollisionDispatcher::releaseManifold(manifold);
    _touching.resize(last);
}

} // namespace meadow
