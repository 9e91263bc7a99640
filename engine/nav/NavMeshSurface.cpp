/*
 * Passes build requests to the scene's NavWorld, which reads the ground back through WorldCorners:
 * the unit square at local height zero, taken to world space by the object's transform.
 */
#include "engine/nav/NavMeshSurface.h"

#include "engine/nav/NavWorld.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"

namespace meadow {

bool NavMeshSurface::BuildNavMesh() { return scene().GetSystem<NavWorld>().Build(*this); }

void NavMeshSurface::UpdateNavMesh() { scene().GetSystem<NavWorld>().BuildChanged(*this); }

std::array<Vec3, 4> NavMeshSurface::WorldCorners() const {
    const Transform& t = transform();
    return {t.TransformPoint({-0.5f, 0.f, -0.5f}), t.TransformPoint({0.5f, 0.f, -0.5f}),
            t.TransformPoint({0.5f, 0.f, 0.5f}), t.TransformPoint({-0.5f, 0.f, 0.5f})};
}

} // namespace meadow
