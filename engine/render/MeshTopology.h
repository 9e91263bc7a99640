#pragma once

namespace meadow {

// How a run of indices is read: three per triangle, two per line, one per point.
enum class MeshTopology { Triangles, Lines, LineStrip, Points };

} // namespace meadow
