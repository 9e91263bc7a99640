/*
 * Counts the colliders inside a box each frame and reports the win to the manager the first time
 * the limit is passed.
 */
#include "src/misc/OverLapper.h"

#include "engine/physics/Physics2D.h"
#include "engine/scene/Transform.h"
#include "src/misc/WinLoseManager.h"

namespace meadow {

void OverLapper::Update() {
    if (won) return;
    const Vec3 p = transform().position();
    _lastCount = static_cast<int>(Physics2D::OverlapBoxAll(Vec2(p.x, p.y), boxSize, 0.f, sheepMask).size());
    // The limit itself is not enough: with sheepCount at 10, the eleventh collider wins.
    if (_lastCount > sheepCount) {
        won = true;
        if (WinLoseManager* manager = WinLoseManager::instance()) manager->Win();
    }
}

} // namespace meadow
