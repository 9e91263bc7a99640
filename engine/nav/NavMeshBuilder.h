#pragma once
#include <array>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/nav/NavBuildSettings.h"

namespace meadow {

// What goes into one build: the walkable ground and the boxes carved out of it, in world space.
struct NavBuildInput {
    // Walkable quads, corners in order around the quad.
    std::vector<std::array<Vec3, 4>> ground;
    // Boxes agents cannot enter, as their eight corners (bit 0 of the index picks +x, bit 1
    // +y, bit 2 +z, before the object's rotation).
    std::vector<std::array<Vec3, 8>> obstacles;
    // Heights come out exact at this level (the building surface's y); elsewhere they are
    // good to one cell height.
    float referenceY = 0.f;
};

// Detour tile data on a square tile grid, ready to be handed to a navigation mesh.
struct NavBuildResult {
    Vec3 origin;              // lowest corner of tile (0, 0)
    float tileWorldSize = 0.f;
    int tilesX = 0, tilesZ = 0;
    struct Tile {
        int x = 0, z = 0;
        std::vector<unsigned char> data;
    };
    std::vector<Tile> tiles;  // only the tiles that hold polygons
    int polygons = 0;
    int maxPolygonsPerTile = 0;
    Aabb bounds;              // of the walkable polygons
    std::string error;        // set when the build failed
};

// Recast underneath: rasterises the ground and the obstacles tile by tile, then builds the
// compact heightfield, regions, contours, polygon and detail meshes and Detour's tile data.
// Engine-private; NavWorld is its only caller.
class NavMeshBuilder {
public:
    // False (with `out.error` set) when the library refused; an input with no walkable
    // ground gives true and no tiles.
    static bool Build(const NavBuildSettings& settings, const NavBuildInput& input, NavBuildResult& out);
};

} // namespace meadow
