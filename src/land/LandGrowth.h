#pragma once
#include <functional>

#include "engine/core/Math.h"

namespace meadow {

class FenceGenerator;
class GrassField;

// The land is a fence with grass inside it, sized together: width along world x, centred on
// x = 0, from z = 0 to z = -length. Either part may be missing; the other is sized alone.

// The middle of the land of that size, where the fence is centred.
Vec3 LandCenter(Vec2 size);
// A new size at once: the fence and its ground first, then the grass and its grid.
void SizeLand(FenceGenerator* fence, GrassField* grass, Vec2 size);
// A new size while the fence grows over `duration`: the grass changes when the fence is done,
// then `onComplete` (may be empty) runs. With no fence it all happens at once.
void GrowLand(FenceGenerator* fence, GrassField* grass, Vec2 size, float duration,
              std::function<void()> onComplete);

}  // namespace meadow
