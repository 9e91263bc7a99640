#pragma once
#include <memory>

namespace meadow {

class Animator;
class GameObject;
class Material;
class Mesh;
class Scene;
class Transform;

// The meshes of the procedural sheep, made once and shared by every sheep of a scene.
struct SheepLookParts {
    std::shared_ptr<Mesh> wool;   // the woolly body
    std::shared_ptr<Mesh> shorn;  // the thin body under it
    std::shared_ptr<Mesh> head;
    std::shared_ptr<Mesh> leg;
    std::shared_ptr<Material> material;  // a lit, vertex-coloured material

    static SheepLookParts Make(std::shared_ptr<Material> lit);
};

// One built sheep: its feet at the origin of `root`, facing the root's +z with +y up. The
// body carries two children, "Wool" and "Shorn", one of them active; the animator's "speed"
// parameter (0 standing, 1 walking) drives the walk cycle.
struct SheepLook {
    GameObject* root = nullptr;
    GameObject* wool = nullptr;
    GameObject* shorn = nullptr;
    Animator* animator = nullptr;

    void SetShorn(bool isShorn) const;
};

SheepLook BuildSheepLook(Scene& scene, Transform* parent, const SheepLookParts& parts, bool shorn = false);

} // namespace meadow
