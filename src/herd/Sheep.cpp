/*
 * Runs a sheep's loop of walking, eating and growing wool. On a physics step the base class looks
 * up the cell below and may call OnGridCellEnter, which feeds the stomach through AddFood; after
 * that the path to the target may be refreshed. UpdateWool derives looks, speed and radius from
 * the food amount, so it has to run after that amount changes. Reaching capacity by eating starts
 * a timer whose end, DelayIsFull, marks the sheep full; Hide cancels that timer, and Show sets the
 * stomach to empty or full.
 */
#include "src/herd/Sheep.h"

#include <cmath>

#include "engine/core/Random.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/render/Animator.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "src/core/Extensions.h"
#include "src/grass/Cell.h"
#include "src/core/SoundCue.h"

namespace meadow {

namespace {
const SheepData kUntuned{};
const int kAnimationMultiplier = Animator::StringToHash("AnimationMultiplier");
constexpr float kMealSize = 2.f;
constexpr float kMinRefresh = 0.2f;
constexpr float kMaxRefresh = 0.6f;
}  // namespace

Sheep::Sheep() {
    // AddFood schedules the call by this name, so the two strings must match.
    RegisterInvokable("DelayIsFull", [this] { DelayIsFull(); });
}

// A sheep placed without its tuning still behaves sanely rather than reading through nothing.
const SheepData& Sheep::data() const { return sheepData ? *sheepData : kUntuned; }

void Sheep::Init(Transform* interestTarget, float stoppingDistance) {
    if (_agent) _agent->SetStoppingDistance(stoppingDistance);
    _interestTarget = interestTarget;
    _foodAmount = data().startFull ? data().stomachCapacity : 0.f;
    _isFull = data().startFull;
    UpdateWool();
}

void Sheep::SetInterestTarget(Transform* target) { _interestTarget = target; }

void Sheep::FixedUpdate() {
    GridInteractor::FixedUpdate();
    // A fresh threshold every step spreads the herd's path requests over time.
    const float threshold = Random::Range(kMinRefresh, kMaxRefresh);
    const float now = Time::time();
    // Up to 0.2 s after a refresh this cannot pass and beyond 0.6 s it must; in between the chance
    // grows, about one half at 0.4 s.
    if (now - _lastDestinationUpdateTime > threshold) {
        if (_agent && _agent->isOnNavMesh() && _interestTarget) _agent->SetDestination(_interestTarget->position());
        _lastDestinationUpdateTime = now;
    }
}

void Sheep::OnGridCellEnter(Cell& cell) {
    GridInteractor::OnGridCellEnter(cell);
    // With eatWhenFull a full sheep still clears the cell, though AddFood then returns at once.
    if (!_isFull || data().eatWhenFull) {
        AddFood(kMealSize);
        cell.Disable();
        SoundCues::Raise(SoundCue::Munch, transform().position());
    }
}

void Sheep::AddFood(float amount) {
    if (_isFull) return;
    const float capacity = data().stomachCapacity;
    _foodAmount = std::fmin(std::fmax(_foodAmount + amount, 0.f), capacity);
    if (_foodAmount >= capacity) {
        // A sheep still eats while the delay runs, and the flag keeps those meals from starting a
        // second one. From empty, with capacity 20 and meals of 2, the tenth meal starts it.
        if (!_isFullInvoked) {
            _isFullInvoked = true;
            Invoke("DelayIsFull", data().isFullDelay);
        }
    } else {
        _isFull = false;
    }
    UpdateWool();
}

void Sheep::DelayIsFull() {
    _isFull = true;
    _isFullInvoked = false;
    SoundCues::Raise(SoundCue::SheepFull, transform().position());
}

void Sheep::UpdateWool() {
    const SheepData& d = data();
    // The scissors appear as soon as the delay starts, so DelayIsFull need not update the wool.
    if (_scissors) _scissors->SetActive(_isFull || _isFullInvoked);
    const float p = _foodAmount / d.stomachCapacity;
    UpdateShadow(p);
    UpdateRadius(p);
    if (_agent) _agent->SetSpeed(Extensions::Lerp(d.maxSpeed, d.minSpeed, p));
    if (_animator) _animator->SetFloat(kAnimationMultiplier, Random::Range(d.minAnimSpeed, d.maxAnimSpeed));
    // Truncation shows the last layer only at an exactly full stomach.
    const int n = static_cast<int>(_woolLayers.size());
    // With five layers, 12 of 20 food gives 0.6 x 4 = 2.4, so layer 2 shows.
    const int k = static_cast<int>(Extensions::Remap(p, 0.f, 1.f, 0.f, static_cast<float>(n - 1)));
    for (int i = 0; i < n; ++i)
        if (GameObject* layer = _woolLayers[static_cast<std::size_t>(i)].get()) layer->SetActive(i == k);
}

void Sheep::UpdateShadow(float percent) {
    if (!_shadowSprite) return;
    const float s = Extensions::Lerp(data().minShadowScale, data().maxShadowScale, percent);
    _shadowSprite->SetLocalScale({s, s, s});
}

void Sheep::UpdateRadius(float percent) {
    if (_agent) _agent->SetRadius(Extensions::Remap(percent, 0.f, 1.f, data().minRadius, data().maxRadius));
}

void Sheep::Hide() {
    CancelInvoke();
    // The cancelled delay must not leave the sheep marked as about to be full: it would show
    // its scissors after the next Show and never become full again.
    _isFullInvoked = false;
    gameObject().SetActive(false);
}

void Sheep::Show(Vec3 position, Quat rotation, bool full) {
    // Placed before it is activated, so a hidden sheep comes back active at the new spot.
    transform().SetPosition(position);
    transform().SetRotation(rotation);
    gameObject().SetActive(true);
    _isFull = full;
    _foodAmount = full ? data().stomachCapacity : 0.f;
    UpdateWool();
}

}  // namespace meadow
