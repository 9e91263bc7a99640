#pragma once
// Private to engine/physics: includes Bullet.
#include <btBulletCollisionCommon.h>

#include <cstdint>
#include <vector>

namespace meadow {

// Bullet's dispatcher with three additions:
// - pairs in which neither side can move are never tested, so static and kinematic
//   colliders overlap freely at no cost;
// - every manifold carries a "touching" flag, so a contact pair is reported once, when it
//   starts;
// - a parked body (a sleeper filed as static, see BulletWorld) that something moving comes
//   near is written down, to be woken before it is touched.
class ContactDispatcher : public btCollisionDispatcher {
public:
    // Marks a parked body in btCollisionObject::userIndex2.
    static constexpr int kParked = 1;

    explicit ContactDispatcher(btCollisionConfiguration* config) : btCollisionDispatcher(config) {}

    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override;
    btPersistentManifold* getNewManifold(const btCollisionObject* b0, const btCollisionObject* b1) override;
    void releaseManifold(btPersistentManifold* manifold) override;

    // Parallel to the manifold array (same index).
    std::uint8_t& touching(int manifoldIndex) { return _touching[static_cast<std::size_t>(manifoldIndex)]; }

    // Parked bodies that had something moving near them since the last clear.
    std::vector<const btCollisionObject*>& nearParked() { return _nearParked; }

private:
    std::vector<std::uint8_t> _touching;
    std::vector<const btCollisionObject*> _nearParked;
};

} // namespace meadow
