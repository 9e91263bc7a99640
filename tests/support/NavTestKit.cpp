/*
 * Builds small navigation scenes in a TestWorld and runs them until a condition holds. The Add
 * helpers create an object, place it and configure its component through the callback given to
 * AddComponent; RunUntil then steps the same world.
 */
#include "tests/support/NavTestKit.h"

#include <cmath>

namespace meadow::test {

NavMeshSurface* AddGround(TestWorld& world, Vec3 center, Vec3 scale, const NavBuildSettings& settings) {
    GameObject* go = world.Create("ground");
    go->transform().SetPosition(center);
    go->transform().SetLocalScale(scale);
    return go->AddComponent<NavMeshSurface>([&](NavMeshSurface& s) { s.settings = settings; });
}

NavMeshObstacleArea* AddObstacle(TestWorld& world, Vec3 center, Vec3 size, const char* name) {
    GameObject* go = world.Create(name);
    go->transform().SetPosition(center);
    return go->AddComponent<NavMeshObstacleArea>([&](NavMeshObstacleArea& o) { o.size = size; });
}

NavMeshAgent* AddAgent(TestWorld& world, Vec3 position, const char* name,
                       const std::function<void(NavMeshAgent&)>& init) {
    GameObject* go = world.Create(name);
    go->transform().SetPosition(position);
    return go->AddComponent<NavMeshAgent>([&](NavMeshAgent& a) {
        if (init) init(a);
    });
}

bool RunUntil(TestWorld& world, double seconds, const std::function<bool()>& done) {
    // Rounds up, so a part frame counts as a whole one: 1.1 s at 0.25 s a frame gives 4.4, hence 5
    // frames. With zero seconds no frame runs and `done` is not asked, so the result is false.
    const int frames = static_cast<int>(std::ceil(seconds / world.frameTime()));
    for (int i = 0; i < frames; ++i) {
        world.Step();
        if (done()) return true;
    }
    return false;
}

float FlatDistance(Vec3 a, Vec3 b) { return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z)); }

} // namespace meadow::test
