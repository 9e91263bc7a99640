/*
 * Hands out waiting copies of a template before building new ones. A new copy is stamped with its
 * template's key, and giving it back uses that stamp to find the list it belongs to.
 */
#include "src/feedback/PoolManager.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Prefab.h"
#include "src/feedback/PoolObject.h"

namespace meadow {

PoolObject* PoolManager::Instantiate(const Prefab* prefab, Vec3 position, Quat rotation, Transform* parent) {
    if (!prefab) return nullptr;
    const int key = static_cast<int>(prefab->instanceId());
    if (!_poolDictionary.contains(key)) AddKey(key);
    auto& queue = _poolDictionary[key];

    PoolObject* copy = nullptr;
    // A waiting copy that something else destroyed is dropped, not handed out.
    while (!copy && !queue.empty()) {
        copy = queue.front().get();
        queue.erase(queue.begin());
    }
    if (!copy) {
        // Checked on the template before a copy is made, so a refusal leaves no stray object in
        // the scene.
        if (!prefab->Template().GetComponent<PoolObject>()) {
            Log::Error("PoolObject is missing on " + prefab->name() + " prefab");
            return nullptr;
        }
        GameObject* made = scene().Instantiate(*prefab, nullptr);
        copy = made->GetComponent<PoolObject>();
        copy->poolKey = key;
    }
    // Reuse sets the world pose under the old parent; the parent change then keeps that pose.
    copy->Reuse(position, rotation);
    copy->transform().SetParent(parent, true);
    return copy;
}

void PoolManager::DestroyObject(PoolObject* poolObject) {
    if (!poolObject) return;
    auto& queue = _poolDictionary[poolObject->poolKey];
    // A copy listed twice would later be handed to two users at once.
    const bool listed =
        std::any_of(queue.begin(), queue.end(), [&](const Ref<PoolObject>& r) { return r.get() == poolObject; });
    if (!listed) queue.emplace_back(poolObject);
}

int PoolManager::WaitingCount(int key) const {
    auto it = _poolDictionary.find(key);
    if (it == _poolDictionary.end()) return 0;
    // Entries whose copy was destroyed while waiting are not counted.
    return static_cast<int>(
        std::count_if(it->second.begin(), it->second.end(), [](const Ref<PoolObject>& r) { return r; }));
}

void PoolManager::AddKey(int key) { _poolDictionary.emplace(key, std::vector<Ref<PoolObject>>{}); }

}  // namespace meadow
