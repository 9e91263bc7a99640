/*
 * Removing a sheep undoes one added: four sheep at 0.025 shift the point by -0.1 in local z.
 */
#include "src/herd/FollowingPoint.h"

#include "engine/scene/Transform.h"

namespace meadow {

void FollowingPoint::AddSheep() {
    transform().SetLocalPosition(transform().localPosition() - Vec3{0.f, 0.f, changeValue});
}

void FollowingPoint::RemoveSheep() {
    transform().SetLocalPosition(transform().localPosition() + Vec3{0.f, 0.f, changeValue});
}

}  // namespace meadow
