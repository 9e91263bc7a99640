/*
 * Carries engine and game state into components once a frame, holding nothing from one frame to
 * the next. Grass limits flow from the quality tier into the compute shader, walking speed from
 * the agent into the animator, and a press from the input into the menu and the game. Each update
 * returns early when a component it needs is absent.
 */
#include "scenes/MeadowBehaviours.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Input.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/render/Animator.h"
#include "engine/render/ComputeShader.h"
#include "engine/render/PropertyId.h"
#include "engine/render/Quality.h"
#include "engine/scene/GameObject.h"
#include "src/core/DisplayBase.h"
#include "src/game/GameManager.h"
#include "src/grass/GrassRenderer.h"

namespace meadow {

namespace {
const int kSpeed = Animator::StringToHash("speed");
}

void GrassQuality::LateUpdate() {
    auto* grass = gameObject().GetComponent<GrassRenderer>();
    if (!grass || !grass->computeShader()) return;
    const QualityLevel q = Quality::level();
    constexpr int most = 4, mostSegments = 5;  // what the grass's buffers are sized for
    static const int blades = PropertyId::Of("_MaxBladesPerVertex"), segments = PropertyId::Of("_MaxSegmentsPerBlade");
    // Density 0.5 gives 2 blades; density 0.1 rounds to 0 and is raised to 1.
    grass->computeShader()->SetInt(blades,
                                   std::clamp(static_cast<int>(std::lround(static_cast<float>(most) * q.bladeDensity)), 1, most));
    if (q.bladeSegments > 0)
        grass->computeShader()->SetInt(segments, std::min(q.bladeSegments, mostSegments));
}

void WalkPace::Update() {
    if (!agent || !animator) return;
    const Vec3 v = agent->velocity();
    const float pace = Vec2(v.x, v.z).magnitude();
    // Height is ignored, so 0.75 m/s on the ground against 1.5 gives 0.5. The 0.01 floor prevents
    // division by zero.
    animator->SetFloat(kSpeed, std::min(1.f, pace / std::max(fullPace, 0.01f)));
}

void TapToPlay::Update() {
    if (!menu || !menu->gameObject().activeSelf() || !Input::GetPointerDown()) return;
    menu->Hide();
    if (GameManager* game = GameManager::instance(); game && !game->gameOn()) game->StartGame();
}

} // namespace meadow
