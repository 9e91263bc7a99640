#pragma once
#include <functional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/tween/TweenNode.h"

namespace meadow {

// Shakes a point about where it was when the shake started, through a chain of offsets
// drawn when the shake is made, and comes back to that point at the end.
class ShakeNode : public TweenNode {
public:
    // `vibrato`: shakes per second. `randomness`: how far, in degrees, each shake may turn
    // away from straight back along the previous one (0 shakes along one line, 180 anywhere).
    ShakeNode(std::function<Vec3()> getter, std::function<void(Vec3)> setter, float duration, Vec3 strength,
              float vibrato, float randomness, bool fadeOut);
    // `shakes` in all over the whole duration, however long it is.
    struct Count {
        int shakes;
    };
    ShakeNode(std::function<Vec3()> getter, std::function<void(Vec3)> setter, float duration, Vec3 strength,
              Count count, float randomness, bool fadeOut);

    const std::vector<Vec3>& offsets() const { return _offsets; }

protected:
    void OnBegin() override;
    void Apply(float e) override;

private:
    std::function<Vec3()> _getter;
    std::function<void(Vec3)> _setter;
    Vec3 _origin;
    std::vector<Vec3> _offsets;  // first and last are zero
};

} // namespace meadow
