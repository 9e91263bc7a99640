#pragma once
#include <functional>

#include "engine/core/Math.h"
#include "engine/nav/NavBuildSettings.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshObstacleArea.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/nav/NavWorld.h"
#include "tests/support/TestWorld.h"

namespace meadow::test {

// A ground object whose surface walks the rectangle of `scale` centred on `center`; not built.
NavMeshSurface* AddGround(TestWorld& world, Vec3 center, Vec3 scale, const NavBuildSettings& settings = {});
// An object carrying a blocking box of `size` centred on `center`.
NavMeshObstacleArea* AddObstacle(TestWorld& world, Vec3 center, Vec3 size, const char* name = "obstacle");
NavMeshAgent* AddAgent(TestWorld& world, Vec3 position, const char* name = "agent",
                       const std::function<void(NavMeshAgent&)>& init = {});

// Runs frames until `done` holds (checked after every frame) or `seconds` of game time pass;
// true when `done` held.
bool RunUntil(TestWorld& world, double seconds, const std::function<bool()>& done);

// Distance over the ground (x and z).
float FlatDistance(Vec3 a, Vec3 b);

} // namespace meadow::test
