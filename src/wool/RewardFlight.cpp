/*
 * Shows the amount at once and leaves the icons to a routine, which gets no amount, so the caller
 * may clear its count straight after the call.
 */
#include "src/wool/RewardFlight.h"

#include <utility>

#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"
#include "src/feedback/FeedbackManager.h"

namespace meadow {
namespace {

Routine FlyIcons(Ref<Transform> start, FeedbackType type) {
    for (int i = 0; i < 3; ++i) {
        // Looked up again for each icon, as the manager may change during the wait.
        if (FeedbackManager* f = FeedbackManager::instance())
            f->CreateVisualFeedback(start.get(), nullptr, f->targetInPlayer.get(), type);
        co_await Wait(0.1);
    }
}

}  // namespace

void ShowReward(Component& owner, int amount, Transform& shepherd, Ref<Transform> from, FeedbackType type) {
    if (FeedbackManager* feedback = FeedbackManager::instance())
        feedback->CreateFloatingTextFeedBack(amount, &shepherd, type);
    owner.StartRoutine(FlyIcons(std::move(from), type));
}

}  // namespace meadow
