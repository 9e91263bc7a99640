#include "src/feedback/PoolObject.h"

#include "engine/scene/GameObject.h"
#include "src/feedback/PoolManager.h"

namespace meadow {

PoolObject::PoolObject() {
    RegisterInvokable("DestroyPoolObject", [this] { DestroyPoolObject(); });
}

void PoolObject::DestroyPoolObject() {
    OnDestroyPoolObject();
    PoolManager* pool = PoolManager::instance();
    // Without a pool the copy still leaves play; nothing can list it, so it just waits unseen.
    if (pool) transform().SetParent(&pool->transform(), true);
    gameObject().SetActive(false);
    if (pool) pool->DestroyObject(this);
    CancelInvoke();
}

void PoolObject::DestroyPoolObject(float delay) { Invoke("DestroyPoolObject", delay); }

void PoolObject::Reuse(Vec3 position, Quat rotation) {
    // A delayed give-back asked for during the previous use must not take the copy from its new user.
    CancelInvoke();
    transform().SetPositionAndRotation(position, rotation);
    gameObject().SetActive(true);
}

}  // namespace meadow
