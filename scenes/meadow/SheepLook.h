#pragma once
#include <memory>

namespace meadow {

class Animator;
class GameObject;
class Material;
class Mesh;
class Scene;
class Transform;

// The meshes of the procedural sheep, made once and shared by every sheep of a scene, so a
// herd draws as one instanced draw a part. Each part has a coarser copy with the same
// outline, drawn while the sheep is small on screen.
struct SheepLookParts {
    struct Part {
        std::shared_ptr<Mesh> mesh;
        std::shared_ptr<Mesh> coarse;
    };
    Part wool;   // the woolly body
    Part shorn;  // the thin body under it
    Part head;
    Part leg;
    std::shared_ptr<Material> material;  // a lit, vertex-coloured material
    // Below this many pixels of the screen's height across the body, a sheep's parts switch
    // to their coarse copies (each part at its share of the body's size, so they switch at
    // the same distance).
    float coarseBelowPixels = 70.f;

    static SheepLookParts Make(std::shared_ptr<Material> lit);
    // Triangles of one sheep's visible parts (the body, the head and four legs).
    int TriangleCount(bool coarse) const;
};

// Gives `go`'s filter the part's meshes, with the coarse one below the part's share of
// `parts.coarseBelowPixels`.
void SetSheepPart(GameObject& go, const SheepLookParts::Part& part, const SheepLookParts& parts);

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
