#include "src/feedback/PoolObject.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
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
    _handedOutFrame = Time::frameCount();
    transform().SetPositionAndRotation(position, rotation);
    gameObject().SetActive(true);
}

bool PoolObject::HandedOutThisFrame() const { return _handedOutFrame == Time::frameCount(); }

// At the end of the frame either way, so the last step is still seen.
void PoolObject::Retire() {
    if (poolKey != 0)
        InvokeAtEndOfFrame("DestroyPoolObject");
    else
        scene().Destroy(&gameObject());
}

}  // namespace meadow
