#pragma once
#include "engine/scene/Ref.h"
#include "engine/scene/Routine.h"
#include "engine/scene/SceneFwd.h"
#include "src/feedback/FeedbackType.h"

namespace meadow {

// What the shepherd sees when a stack becomes his: the amount floating over him, and three
// icons of `type` flying from `from` to his hand a tenth of a second apart. The flight is a
// routine of `owner`, so it ends with it.
void ShowReward(Component& owner, int amount, Transform& shepherd, Ref<Transform> from, FeedbackType type);

}  // namespace meadow
