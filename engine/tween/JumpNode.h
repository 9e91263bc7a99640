#pragma once
#include <functional>

#include "engine/core/Math.h"
#include "engine/tween/TweenNode.h"

namespace meadow {

// Hops a point to an end point: x and z travel straight to the end while y follows the line
// from the start height to the end height plus `jumps` parabolic arcs of height `power`.
class JumpNode : public TweenNode {
public:
    JumpNode(std::function<Vec3()> getter, std::function<void(Vec3)> setter, Vec3 end, float power, int jumps);

protected:
    void OnBegin() override;
    void Apply(float e) override;

private:
    std::function<Vec3()> _getter;
    std::function<void(Vec3)> _setter;
    Vec3 _start;
    Vec3 _end;
    float _power;
    int _jumps;
};

} // namespace meadow
