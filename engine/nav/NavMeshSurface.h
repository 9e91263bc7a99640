#pragma once
#include <array>

#include "engine/core/Math.h"
#include "engine/nav/NavBuildSettings.h"
#include "engine/scene/Component.h"

namespace meadow {

// The walkable ground. Its rectangle is the object's unit square at the object's height:
// centred on the object's world position, as wide as its world scale along x and as deep as
// its world scale along z, turned with the object (so a surface of scale (20, 1, 30) walks
// a 20 x 30 rectangle). The mesh keeps `settings.agentRadius` away from the rectangle's edges
// and from every NavMeshObstacleArea, so with the default half-metre radius that surface's
// mesh spans 19 x 29.
//
// Nothing happens until BuildNavMesh(), which builds at once. The scene's navigation mesh is
// built from every active surface together (they join where they touch), with the settings
// of the surface that was asked; agents keep their places and destinations across the build.
class NavMeshSurface : public Component {
public:
    // Set by the scene
    NavBuildSettings settings;

    // False (and a diagnostic) when the build failed; the previous mesh is kept then. A
    // surface of zero area builds an empty mesh and returns true.
    bool BuildNavMesh();
    // Rebuilds only the tiles this change of ground touched, on a worker thread, and swaps
    // them in at a later frame, so a growing meadow never stalls a frame (NavWorld::BuildChanged).
    void UpdateNavMesh();

    // The rectangle's corners in world space, in order around it.
    std::array<Vec3, 4> WorldCorners() const;
};

} // namespace meadow
