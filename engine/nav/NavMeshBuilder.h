#pragma once
#include <array>
#include <cstdint>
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

// Where a build lays its square tiles: tile (x, z) covers origin + (x, z) * tileWorldSize on
// the ground, and every tile spans the same heights. A mesh that is updated tile by tile keeps
// the grid of its first build.
struct NavTileGrid {
    Vec3 origin;              // lowest corner of tile (0, 0); y is the bottom of every tile
    float tileWorldSize = 0.f;
    float maxY = 0.f;         // the top of every tile
    bool operator==(const NavTileGrid&) const = default;
};

struct NavTileKey {
    int x = 0, z = 0;
    bool operator==(const NavTileKey&) const = default;
};

// Detour tile data on a square tile grid, ready to be handed to a navigation mesh.
struct NavBuildResult {
    Vec3 origin;              // lowest corner of tile (0, 0)
    float tileWorldSize = 0.f;
    int tilesX = 0, tilesZ = 0;
    struct Tile {
        int x = 0, z = 0;
        std::vector<unsigned char> data;
        int polygons = 0;
        Aabb bounds;  // of its walkable polygons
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
    // Every tile of a fresh grid. False (with `out.error` set) when the library refused; an
    // input with no walkable ground gives true and no tiles.
    static bool Build(const NavBuildSettings& settings, const NavBuildInput& input, NavBuildResult& out);

    // The grid a fresh build lays out: anchored at the lowest corner of the ground, so its
    // edges land exactly on cell boundaries, and tall enough for all of it.
    static NavTileGrid GridFor(const NavBuildSettings& settings, const NavBuildInput& input);
    // The tiles of `grid` that the ground covers, x0..x1 and z0..z1 inclusive; false without
    // ground.
    static bool TileRange(const NavTileGrid& grid, const NavBuildInput& input, int& x0, int& z0, int& x1, int& z1);
    // A digest of everything that reaches tile `key`: the settings, the grid and the ground and
    // obstacles within the tile and its border. Two inputs with the same digest build the same
    // tile, so an update only rebuilds tiles whose digest changed.
    static std::uint64_t TileSignature(const NavBuildSettings& settings, const NavTileGrid& grid,
                                       const NavBuildInput& input, NavTileKey key);
    // Builds the listed tiles on `grid` into `out` (tiles that hold no polygon are left out).
    // Touches nothing but its arguments, so it may run on a worker thread.
    static bool BuildTiles(const NavBuildSettings& settings, const NavTileGrid& grid, const NavBuildInput& input,
                           const std::vector<NavTileKey>& tiles, NavBuildResult& out);
};

} // namespace meadow
