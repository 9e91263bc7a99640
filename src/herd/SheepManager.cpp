#include "src/herd/SheepManager.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Scene.h"
#include "src/core/Extensions.h"
#include "src/game/GameManager.h"
#include "src/game/NumberDisplay.h"
#include "src/herd/DummySheep.h"
#include "src/herd/Sheep.h"

namespace meadow {

void SheepManager::AddSheep(int quantity, Vec3 position, Vec3 forward, bool spawnDummy) {
    if (quantity > 0 && !_sheepTemplate) {
        Log::Diag("SheepManager._sheepTemplate is not set; no sheep were made");
        quantity = 0;
    }
    quantity = std::min(quantity, std::max(0, _maxSheep - SheepCount()));
    for (int i = 0; i < quantity; ++i) {
        GameObject* copy = scene().Instantiate(*_sheepTemplate, &transform());
        Sheep* s = copy->GetComponent<Sheep>();
        if (!s) {
            Log::Diag("the sheep template '" + _sheepTemplate->name() + "' has no Sheep");
            scene().Destroy(copy);
            break;
        }
        // Later sheep stop further from the target, so a big herd spreads out instead of
        // crowding onto one point.
        const float n = static_cast<float>(_sheep.size());
        s->Init(_sheepDefaultInterestTarget.get(), Extensions::Remap(n, 0.f, 500.f, 2.f, 30.f));
        s->transform().SetPosition(position);
        _sheep.emplace_back(s);
        onSheepAdd.Invoke();
        if (spawnDummy) ThrowIn(*s, position, forward);
    }
    GameManager* game = GameManager::instance();
    NumberDisplay* counter = game && game->shepherd ? game->shepherd->SheepCounter() : nullptr;
    if (counter) counter->SetValue(SheepCount());
}

void SheepManager::ThrowIn(Sheep& s, Vec3 position, Vec3 forward) {
    s.Hide();
    DummySheep* d = TakeDummySheep(_dummySheepTemplate, DummyStartFor(s.transform()), s.transform().rotation());
    if (!d) {
        // Without a dummy the bought sheep would stay hidden for good; it walks in instead.
        s.Show(position, s.transform().rotation(), false);
        return;
    }
    d->Init(&s, false);
    Rigidbody* body = d->thisRigidbody.get();
    const int onlyGround = scene().NameToLayer("OnlyGround");
    if (onlyGround >= 0) d->gameObject().SetLayer(onlyGround);
    if (body) {
        body->SetKinematic(false);
        body->SetVelocity(Vec3::zero());
        body->SetAngularVelocity(Vec3::zero());
    }
    d->transform().SetPosition(position);
    if (body) {
        body->AddForce(forward * Random::Range(3.f, 4.f), ForceMode::VelocityChange);
        // One draw at a time: the compiler picks the order of the operands of *.
        const float spin = Random::Range(10.f, 15.f);
        body->AddTorque(Random::insideUnitSphere() * spin, ForceMode::VelocityChange);
    }
    d->Shave();
}

int SheepManager::SheepCostCount() const {
    const int n = SheepCount();
    if (n == 1) return _sheepInitCost;
    const float price =
        (static_cast<float>(_sheepInitCost) + _sheepCostUpdeatePercent * static_cast<float>(_sheepInitCost)) *
        static_cast<float>(n);
    // A price past the int range would be undefined to convert; it stays at the largest one.
    if (!(price < 2147483648.f)) return INT_MAX;
    if (price <= -2147483648.f) return INT_MIN;
    return static_cast<int>(price);
}

}  // namespace meadow
