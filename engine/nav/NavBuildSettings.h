#pragma once
#include <string_view>

namespace meadow {

// How a surface turns its box into a walkable mesh. The defaults suit the meadow: a
// half-metre-wide agent on flat ground. Every value is checked in one place, Validated(),
// before it reaches the builder.
//
// The walkable area keeps `agentRadius` away from every edge and obstacle: the erosion is
// ceil(agentRadius / cellSize) cells, so with the defaults a 20 x 30 surface gives a mesh of
// 19 x 29 (0.5 off each side). Edges land on a grid of `cellSize` anchored at the lowest
// corner of the walkable ground, so sizes that are not a multiple of it round up by less
// than one cell.
struct NavBuildSettings {
    float cellSize = 0.25f;     // horizontal voxel, metres
    float cellHeight = 0.1f;    // vertical voxel, metres
    float agentRadius = 0.5f;   // kept clear of edges and obstacles
    float agentHeight = 2.0f;   // clearance needed under anything overhead
    float agentMaxClimb = 0.4f; // steps up to this are walked over
    float agentMaxSlope = 45.f; // degrees
    // The mesh is built in square tiles of this many cells, so the build time grows with the
    // area rather than faster (a single big tile spends longer per cell as it grows).
    int tileSize = 64;

    // A copy in which every out-of-range field is replaced by its default; each one is
    // reported through Log::Diag, prefixed with `owner`.
    NavBuildSettings Validated(std::string_view owner) const;
};

} // namespace meadow
