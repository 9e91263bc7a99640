#pragma once
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/tween/Ease.h"
#include "src/land/Pole.h"

namespace meadow {

class MeshFilter;
class NavMeshSurface;

// The fence around the meadow, built as one mesh of tubes: poles along the four sides, rails
// from corner to corner and, if asked, a brace in every gap. The mesh lies in the fence
// object's local space, centred on it; a size's x runs along world x and its y along world z.
//
// A rebuild reuses the mesh object and every list it fills, so the rebuild that runs on each
// frame of a growth allocates nothing once the lists have reached their size.
class FenceGenerator : public Component {
public:
    // Set by the scene
    int resolution = 4;
    float fenceHeight = 3.f;
    int sidePoleCount = 2;
    float sidePoleRadius = 0.2f;
    float poleRaius = 0.3f;
    float poleToPoleDistance = 3.f;
    float sidePoleDistanceFromGround = 0.5f;
    bool dropSidesOn = false;
    float dropSideOffset = 0.3f;
    // Looked up on the fence object (or added) at the first build when left empty.
    Ref<MeshFilter> _filter;
    Ref<NavMeshSurface> _groundNavigationSurface;

    // Builds and shows the mesh for `size`. With `upgradeGround` the fence also moves to
    // `center` and the ground's navigation surface is moved, scaled to the size and rebuilt.
    void CreateFence(Vec2 size, Vec3 center, bool upgradeGround);

    // Grows the fence from the size of its latest build to `size` over about a second of frame
    // time, rebuilding every frame, while the object glides to `center` over `duration` (and
    // hops to `jumpHeight` and back). At the end the fence is built at `size` with the ground
    // upgraded and `onComplete` runs. Returns at once.
    void CreateFence(Vec2 size, Vec3 center, float duration, std::function<void()> onComplete, float jumpHeight,
                     Ease easeFunction);

    // Builds the size a growth asked for in this frame.
    void LateUpdate() override;

    const std::shared_ptr<Mesh>& mesh() const { return _mesh; }
    // The size of the latest build.
    Vec2 size() const { return _size; }

    // Corners of the latest build, in the fence object's space.
    Vec3 leftDownCorner, leftUpCorner, rightUpCorner, rightDownCorner;

private:
    // Fills `_feet` and the four corners.
    std::span<const Vec3> CreatePolePoints(Vec2 size);
    Pole CreatePole(Vec3 lowPoint, Vec3 highPoint, int lastCount, Vec3 right, float poleRaius, bool facesNeeded);
    // Appends one ring to `out` and returns it.
    std::span<const Vec3> GetCircle(Vec3 point, Vec3 newForward, Vec3 newRight, float radius, int resolution,
                                    bool single, std::vector<Vec3>& out) const;
    void Append(const Pole& pole);
    void ShowMesh();
    // Room in every list for a fence of `size`, so a growth up to it allocates nothing.
    void Reserve(Vec2 size);
    void UpgradeGround(Vec3 center, bool rebuildNow);
    void Build(Vec2 size, Vec3 center, bool upgradeGround, bool rebuildNow);

    std::shared_ptr<Mesh> _mesh;
    Vec2 _size;
    int _corners = 4;        // the resolution in use, never below 3
    bool _deferred = false;  // a growth's update asked for a build this frame
    Vec2 _deferredSize;
    // What the mesh was last built from: the same again changes nothing.
    struct BuildKey {
        Vec2 size;
        int resolution, sidePoleCount;
        float fenceHeight, sidePoleRadius, poleRaius, poleToPoleDistance, sidePoleDistanceFromGround, dropSideOffset;
        bool dropSidesOn;
        bool operator==(const BuildKey&) const = default;
    };
    BuildKey KeyFor(Vec2 size) const;
    BuildKey _built{};
    bool _hasBuilt = false;
    // Scratch lists kept between builds.
    std::vector<Vec3> _feet;
    std::vector<Vec3> _polePoints;
    std::vector<int> _poleTriangles;
    std::vector<Vec3> _vertices;
    std::vector<int> _triangles;
};

}  // namespace meadow
