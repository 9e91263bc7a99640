#include "src/wool/SheepWasher.h"

#include "engine/core/Random.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "engine/tween/TweenManager.h"
#include "src/feedback/PoolManager.h"
#include "src/herd/DummySheep.h"
#include "src/herd/Sheep.h"
#include "src/wool/DummyHandout.h"
#include "src/wool/ShavingMachine.h"
#include "src/core/SoundCue.h"

namespace meadow {

namespace {
constexpr float kJumpTime = 1.3f;
constexpr float kJumpPower = 2.f;
constexpr float kToShavePointTime = 0.5f;
// Share of the shave rate the slide from the shaving point to the end takes.
constexpr float kLastSlideShare = 0.2f;
constexpr float kWoolBurstLifetime = 1.5f;
constexpr float kWaterLifetime = 0.5f;

}  // namespace

void SheepWasher::Awake() {
    _search.Measure(*this);
}

void SheepWasher::Update() {
    // Without a machine to take the wool the washer stands as if it were full.
    if (!_shavingMachine || _shavingMachine->isFull()) return;
    _target = FindNearestTarget();
    Transform* target = _target.get();
    if (!target) return;
    Sheep* sheep = target->gameObject().GetComponent<Sheep>();
    if (!sheep) return;
    const float now = Time::time();
    // The time is stamped only when a sheep is taken, so idle time counts toward the interval:
    // with a rate of 2 and the last take at 10, a sheep found at 13 goes at once.
    if (now - _lastTimeShaved >= _shaveRate) {
        Shave(*sheep);
        _lastTimeShaved = now;
    }
}

Transform* SheepWasher::FindNearestTarget() const {
    return _search.Nearest(_layerMask, transform().position());
}

void SheepWasher::Shave(Sheep& sheep) {
    const Vec3 at = sheep.transform().position();
    const Quat rotation = sheep.transform().rotation();
    sheep.Hide();
    DummySheep* dummy = TakeDummySheep(_dummySheepTemplate, DummyStartFor(sheep.transform()), rotation);
    if (!dummy) {
        ShearInPlace(*_shavingMachine, sheep);
        return;
    }
    // A free record, or a new one when more sheep are on the path than ever before.
    int slot = 0;
    while (slot < static_cast<int>(_trips.size()) &&
           (_trips[static_cast<std::size_t>(slot)].dummy || _trips[static_cast<std::size_t>(slot)].path.active()))
        ++slot;
    if (slot == static_cast<int>(_trips.size())) _trips.emplace_back();
    Trip& trip = _trips[static_cast<std::size_t>(slot)];
    trip.dummy = dummy;
    trip.body = dummy->thisRigidbody;
    dummy->Init(&sheep, false);

    auto pointOr = [&](const Ref<Transform>& p, Vec3 fallback) { return p ? p->position() : fallback; };
    const Vec3 start = pointOr(_startPoint, at);
    const Vec3 shave = pointOr(_shavePoint, start);
    const Vec3 end = pointOr(_endPoint, shave);
    const Quat startRotation = _startPoint ? _startPoint->rotation() : rotation;

    // The steps name the washer and the record's place only, which a callback holds without
    // allocating; the washer ends its trips' sequences before it goes.
    TweenManager& tweens = scene().GetSystem<TweenManager>();
    Transform& t = dummy->transform();
    Sequence path = tweens.CreateSequence();
    path.SetTarget(&dummy->gameObject());
    path.Append(tweens.Jump(t, start, kJumpPower, 1, kJumpTime));
    path.Insert(0.f, tweens.Rotate(t, startRotation, kJumpTime));
    path.Append(tweens.Move(t, shave, kToShavePointTime).SetEase(Ease::Linear).OnComplete([this, slot] {
        EnableWoolParticles();
        if (DummySheep* d = _trips[static_cast<std::size_t>(slot)].dummy.get()) d->Shave();
    }));
    path.Append(tweens.Move(t, end, _shaveRate * kLastSlideShare).SetEase(Ease::Linear));
    path.AppendCallback([this, slot] { ThrowOut(slot); });
    // Heard as the jump comes down into the water.
    path.InsertCallback(kJumpTime, [this, slot] {
        if (DummySheep* d = _trips[static_cast<std::size_t>(slot)].dummy.get())
            SoundCues::Raise(SoundCue::Splash, d->transform().position());
    });
    trip.path = path;
}

void SheepWasher::ThrowOut(int slot) {
    Trip& trip = _trips[static_cast<std::size_t>(slot)];
    if (_shavingMachine) _shavingMachine->AddWool(Random::Range(3.f, 6.f));
    DummySheep* dummy = trip.dummy.get();
    Rigidbody* body = trip.body.get();
    trip = Trip{};
    if (!dummy) return;
    const Vec3 out = _endPoint ? _endPoint->forward() : dummy->transform().forward();
    if (body) {
        body->SetVelocity(Vec3::zero());
        body->SetAngularVelocity(Vec3::zero());
        body->SetKinematic(false);
        body->AddForce(out * Random::Range(4.f, 6.f), ForceMode::VelocityChange);
        // One draw at a time: the compiler picks the order of the operands of *, and builds
        // that pick differently would part ways here.
        const float spin = Random::Range(3.f, 6.f);
        body->AddTorque(Random::insideUnitSphere() * spin, ForceMode::VelocityChange);
    }
    const int onlyGround = dummy->scene().NameToLayer("OnlyGround");
    if (onlyGround >= 0) dummy->gameObject().SetLayer(onlyGround);
}

void SheepWasher::OnDestroy() {
    for (Trip& trip : _trips)
        if (trip.dummy && trip.path.active()) trip.path.Kill();
    _trips.clear();
}

void SheepWasher::PlayBurst(const Prefab* burst, const Ref<Transform>& place, float lifetime) {
    PoolManager* pool = burst ? PoolManager::instance() : nullptr;
    if (!pool) return;
    const Vec3 at = place ? place->position() : transform().position();
    const Quat rotation = place ? place->rotation() : transform().rotation();
    // The return to the pool is scheduled at once, so nothing has to keep track of the copy.
    if (PoolObject* copy = pool->Instantiate(burst, at, rotation, transform().parent()))
        copy->DestroyPoolObject(lifetime);
}

void SheepWasher::EnableWoolParticles() {
    PlayBurst(_woolBurstParticleTemplate, _woolParticlePlace, kWoolBurstLifetime);
}

void SheepWasher::EnableWaterParticles() { PlayBurst(_waterParticleTemplate, _waterParticlePlace, kWaterLifetime); }

}  // namespace meadow
