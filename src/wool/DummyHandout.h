#pragma once
#include "engine/core/Math.h"
#include "engine/scene/Transform.h"
#include "src/feedback/PoolManager.h"
#include "src/wool/DummySheep.h"

namespace meadow {

class Prefab;

// Where a carried sheep's dummy starts: a little above the sheep, along its own up.
inline Vec3 DummyStartFor(const Transform& sheep) { return sheep.position() + sheep.up() * 0.361f; }

// A dummy from the pool at the scene root, or none when there is no pool or template, or the
// template makes something that is not a dummy (that copy goes straight back).
inline DummySheep* TakeDummySheep(const Prefab* dummyTemplate, Vec3 position, Quat rotation) {
    PoolManager* pool = dummyTemplate ? PoolManager::instance() : nullptr;
    if (!pool) return nullptr;
    PoolObject* copy = pool->Instantiate(dummyTemplate, position, rotation, nullptr);
    auto* dummy = dynamic_cast<DummySheep*>(copy);
    if (copy && !dummy) copy->DestroyPoolObject();
    return dummy;
}

}  // namespace meadow
