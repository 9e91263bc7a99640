/*
 * Two small per-frame links: an agent's velocity drives an animator parameter, and a touch closes
 * the menu.
 */
#include "scenes/MeadowBehaviours.h"

#include <algorithm>

#include "engine/input/Input.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/render/Animator.h"
#include "engine/scene/GameObject.h"
#include "src/core/DisplayBase.h"
#include "src/game/GameManager.h"

namespace meadow {

namespace {
const int kSpeed = Animator::StringToHash("speed");
}

void WalkPace::Update() {
    if (!agent || !animator) return;
    const Vec3 v = agent->velocity();
    const float pace = Vec2(v.x, v.z).magnitude();
    // The floor of 0.01 keeps a zero `fullPace` from dividing by zero. At 1.5, a pace of 0.75
    // gives 0.5, and anything faster stays at 1.
    animator->SetFloat(kSpeed, std::min(1.f, pace / std::max(fullPace, 0.01f)));
}

void TapToPlay::Update() {
    if (!menu || !menu->gameObject().activeSelf() || !Input::GetPointerDown()) return;
    menu->Hide();
    if (GameManager* game = GameManager::instance(); game && !game->gameOn()) game->StartGame();
}

} // namespace meadow
