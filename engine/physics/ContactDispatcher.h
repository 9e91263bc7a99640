#pragma once
// Private to engine/physics: includes Bullet.
#include <btBulletCollisionCommon.h>

#include <cstdint>
#include <vector>

namespace meadow {

// Bullet's dispatcher with two additions: pairs in which neither side can move are never
// tested (static and kinematic colliders overlap freely at no cost), and every manifold
// carries a "touching" flag, so a contact pair is reported once, when it starts.
class ContactDispatcher : public btCollisionDispatcher {
public:
    explicit ContactDispatcher(btCollisionConfiguration* config) : btCollisionDispatcher(config) {}

    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override;
    btPersistentManifold* getNewManifold(const btCollisionObject* b0, const btCollisionObject* b1) override;
    void releaseManifold(btPersistentManifold* manifold) override;

    // Parallel to the manifold array (same index).
    std::uint8_t& touching(int manifoldIndex) { return _touching[static_cast<std::size_t>(manifoldIndex)]; }

private:
    std::vector<std::uint8_t> _touching;
};

} // namespace meadow
