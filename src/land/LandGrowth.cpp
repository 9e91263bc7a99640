/*
 * Sizes the fence and grass together, at once or over time, and works when either is absent.
 */
#include "src/land/LandGrowth.h"

#include <utility>

#include "engine/tween/Ease.h"
#include "src/grass/GrassField.h"
#include "src/land/FenceGenerator.h"

namespace meadow {

// Half the depth back, so the edge at z = 0 stays put as the land grows: a depth of 20 spans -20
// to 0.
Vec3 LandCenter(Vec2 size) { return {0.f, 0.f, -size.y / 2.f}; }

void SizeLand(FenceGenerator* fence, GrassField* grass, Vec2 size) {
    if (fence) fence->CreateFence(size, LandCenter(size), true);
    if (grass) grass->ModifySize(size);
}

void GrowLand(FenceGenerator* fence, GrassField* grass, Vec2 size, float duration,
              std::function<void()> onComplete) {
    // The grass starts its change before the fence, and its closing step runs before the caller's
    // onComplete.
    auto finish = [grassDone = grass ? grass->BeginModifySize(size) : std::function<void()>{},
                   onComplete = std::move(onComplete)] {
        if (grassDone) grassDone();
        if (onComplete) onComplete();
    };
    if (!fence) {
        finish();
        return;
    }
    fence->CreateFence(size, LandCenter(size), duration, std::move(finish), 0.f, Ease::Linear);
}

}  // namespace meadow
