#pragma once
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Ref.h"
#include "src/core/Singleton.h"
#include "src/feedback/PoolObject.h"

namespace meadow {

class Prefab;
class Transform;

// Recycles copies of often-used templates. Each template has a queue of waiting copies keyed
// by the template's instance id; copies are handed out from the front and given back at the
// end, so the one that waited longest comes back first. Copies are never destroyed here.
class PoolManager : public Singleton<PoolManager> {
public:
    // A copy of `prefab` placed at `position` / `rotation`, active, under `parent` (none: the
    // scene root) with its world pose kept. None when the template has no PoolObject.
    PoolObject* Instantiate(const Prefab* prefab, Vec3 position, Quat rotation, Transform* parent);
    // Lists a given-back copy at the end of its template's queue, once.
    void DestroyObject(PoolObject* poolObject);

    // How many copies of the template with this key are waiting.
    int WaitingCount(int key) const;

private:
    void AddKey(int key);

    // A plain list used as a queue: a template has only as many copies as were once in use
    // together, so taking from the front is cheap, and unlike a deque the list never grows
    // new blocks as copies cycle through it.
    std::unordered_map<int, std::vector<Ref<PoolObject>>> _poolDictionary;
};

}  // namespace meadow
