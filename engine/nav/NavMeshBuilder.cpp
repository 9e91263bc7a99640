/*
 * Builds Detour navigation tiles from ground quads and obstacle boxes with Recast. A full Build
 * fixes the grid with GridFor, lists the tiles with TileRange and hands them to BuildTiles, which
 * runs BuildTile on each and keeps those that hold polygons. TileSignature hashes the inputs of
 * one tile, so a caller can compare signatures and pass just the changed keys to BuildTiles, using
 * the same grid. The settings are expected to be validated, since cell sizes are used as divisors
 * throughout.
 */
#include "engine/nav/NavMeshBuilder.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace meadow {
namespace {

// Recast's own allocations, released in any order the build leaves them.
struct RecastScratch {
    rcHeightfield* solid = nullptr;
    rcCompactHeightfield* compact = nullptr;
    rcContourSet* contours = nullptr;
    rcPolyMesh* polys = nullptr;
    rcPolyMeshDetail* detail = nullptr;
    // Runs on every early return from BuildTile. Recast's free functions accept null, so stages
    // that were not reached need no check.
    ~RecastScratch() {
        rcFreeHeightField(solid);
        rcFreeCompactHeightfield(compact);
        rcFreeContourSet(contours);
        rcFreePolyMesh(polys);
        rcFreePolyMeshDetail(detail);
    }
};

struct Box2 {
    float minX, minZ, maxX, maxZ;
    // Boxes that merely touch count as overlapping, so a shape ending exactly on a tile's edge is
    // still considered.
    bool Overlaps(const Box2& o) const { return minX <= o.maxX && maxX >= o.minX && minZ <= o.maxZ && maxZ >= o.minZ; }
};

template <std::size_t N>
Box2 Footprint(const std::array<Vec3, N>& pts) {
    // Starting from the first point avoids an artificial start value, but it needs at least one
    // point.
    Box2 b{pts[0].x, pts[0].z, pts[0].x, pts[0].z};
    for (const Vec3& p : pts) {
        b.minX = std::fmin(b.minX, p.x);
        b.maxX = std::fmax(b.maxX, p.x);
        b.minZ = std::fmin(b.minZ, p.z);
        b.maxZ = std::fmax(b.maxZ, p.z);
    }
    return b;
}

// Twice the signed area of the triangle o, a, b in x and z. With o (0, 0), a (1, 0) and b (1, 1)
// it is 1; a turn the other way is negative, and points on one line give 0.
float Cross2(const Vec3& o, const Vec3& a, const Vec3& b) {
    return (a.x - o.x) * (b.z - o.z) - (a.z - o.z) * (b.x - o.x);
}

// Convex hull of a box's corners seen from above: what Recast marks as blocked.
int FootprintHull(const std::array<Vec3, 8>& corners, float* out /* 8 * 3 floats */) {
    std::array<Vec3, 8> p = corners;
    // The hull is built as two chains over points sorted by x and then z; without this order the
    // turn tests below mean nothing.
    std::sort(p.begin(), p.end(), [](const Vec3& a, const Vec3& b) { return a.x < b.x || (a.x == b.x && a.z < b.z); });
    // The two passes push at most 8 + 7 = 15 points.
    Vec3 hull[16];
    int k = 0;
    // First chain, from the lowest x to the highest. Popping on 0 as well as on negative turns
    // also drops duplicates, which matters because the top and bottom corners of an upright box
    // coincide from above.
    for (int i = 0; i < 8; ++i) {
        while (k >= 2 && Cross2(hull[k - 2], hull[k - 1], p[i]) <= 0.f) --k;
        hull[k++] = p[i];
    }
    // Second chain, back to the start. It begins at 6 because p[7] already ends the first chain,
    // and `t` stops the pops from eating into that chain.
    for (int i = 6, t = k + 1; i >= 0; --i) {
        while (k >= t && Cross2(hull[k - 2], hull[k - 1], p[i]) <= 0.f) --k;
        hull[k++] = p[i];
    }
    // The last point repeats the first and is dropped: an upright box ends with k = 5 and gives 4
    // corners. A box that is a line or a point from above gives fewer than 3, which the caller
    // skips.
    const int n = std::max(0, k - 1);
    for (int i = 0; i < n; ++i) {
        out[i * 3 + 0] = hull[i].x;
        out[i * 3 + 1] = hull[i].y;
        out[i * 3 + 2] = hull[i].z;
    }
    return n;
}

// What all tiles of one build share, plus scratch buffers. `s` and `in` are borrowed and must
// outlive the job.
struct TileJob {
    const NavBuildSettings* s;
    const NavBuildInput* in;
    // Has the same order as in->obstacles; BuildTile uses one index for both.
    std::vector<Box2> obstacleFootprints;
    float originX, originZ, minY, maxY;
    // The agent's sizes converted to whole cells by CountsFor.
    int walkableHeight, walkableClimb, walkableRadius, borderSize;
    // Reused between tiles so a big build does not allocate per tile.
    std::vector<float> verts;
    // Three indices per triangle, matched by one entry in `areas`.
    std::vector<int> tris;
    std::vector<unsigned char> areas;
};

void AddTri(TileJob& job, const Vec3& a, const Vec3& b, const Vec3& c, unsigned char area) {
    // Must be read before the vertices are appended. With 6 vertices stored, base is 6 and a
    // flipped triangle becomes 6, 8, 7.
    const int base = static_cast<int>(job.verts.size() / 3);
    for (const Vec3* v : {&a, &b, &c}) {
        job.verts.push_back(v->x);
        job.verts.push_back(v->y);
        job.verts.push_back(v->z);
    }
    // Recast reads the slope from the winding; face every triangle up whatever order the
    // corners came in.
    const bool up = Vec3::Cross(b - a, c - a).y >= 0.f;
    job.tris.push_back(base);
    job.tris.push_back(up ? base + 1 : base + 2);
    job.tris.push_back(up ? base + 2 : base + 1);
    job.areas.push_back(area);
}

// Builds one tile; false on a library failure, true with `data` empty when the tile holds no
// walkable polygon.
bool BuildTile(TileJob& job, int tx, int tz, NavBuildResult& out, std::vector<unsigned char>& data, Aabb& tileBounds,
               int& tilePolygons) {
    const NavBuildSettings& s = *job.s;
    // False turns off Recast's logging and timers; failures are reported through out.error
    // instead.
    rcContext ctx(false);
    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    cfg.walkableHeight = job.walkableHeight;
    cfg.walkableClimb = job.walkableClimb;
    cfg.walkableRadius = job.walkableRadius;
    // Recast wants this in cells: 12 world units at a cell size of 0.25 are 48 cells.
    cfg.maxEdgeLen = static_cast<int>(12.f / s.cellSize);
    cfg.maxSimplificationError = 0.6f;
    // Both areas count cells. At a cell size of 0.25, 64 cells are 4 square metres and 400 cells
    // are 25.
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    cfg.tileSize = s.tileSize;
    cfg.borderSize = job.borderSize;
    // The border is added on both sides: the defaults give 64 + 2 * 5 = 74 cells.
    cfg.width = cfg.tileSize + cfg.borderSize * 2;
    cfg.height = cfg.tileSize + cfg.borderSize * 2;
    cfg.detailSampleDist = s.cellSize * 6.f;
    cfg.detailSampleMaxError = s.cellHeight;

    // With the defaults a tile is 16 m wide and the pad is 1.25 m. Tile 1 of a grid starting at 0
    // therefore spans 14.75 to 33.25, which is 18.5 m or 74 cells.
    const float tileWorld = s.cellSize * static_cast<float>(s.tileSize);
    const float pad = s.cellSize * static_cast<float>(cfg.borderSize);
    cfg.bmin[0] = job.originX + static_cast<float>(tx) * tileWorld - pad;
    cfg.bmin[1] = job.minY;
    cfg.bmin[2] = job.originZ + static_cast<float>(tz) * tileWorld - pad;
    cfg.bmax[0] = job.originX + static_cast<float>(tx + 1) * tileWorld + pad;
    cfg.bmax[1] = job.maxY;
    cfg.bmax[2] = job.originZ + static_cast<float>(tz + 1) * tileWorld + pad;
    const Box2 tileBox{cfg.bmin[0], cfg.bmin[2], cfg.bmax[0], cfg.bmax[2]};

    job.verts.clear();
    job.tris.clear();
    job.areas.clear();
    // The ground sits half a cell below its level so that Recast's rounding puts the span top
    // exactly on it; it is pulled in by a hair so an edge on a cell boundary cannot leak a
    // sliver into the next cell.
    for (const auto& q : job.in->ground) {
        // Tested against the padded box, because ground just outside the tile decides whether the
        // erosion eats into its edge.
        if (!Footprint(q).Overlaps(tileBox)) continue;
        Vec3 c = (q[0] + q[1] + q[2] + q[3]) * 0.25f;
        std::array<Vec3, 4> p;
        for (int i = 0; i < 4; ++i) {
            Vec3 toCentre = c - q[i];
            // A length of 0 means the corner lies on the centre, and dividing by it would give
            // NaN.
            float len = toCentre.magnitude();
            p[i] = q[i] + (len > 0.f ? toCentre * (s.cellSize * 1e-3f / len) : Vec3{});
            p[i].y -= s.cellHeight * 0.5f;
        }
        // The quad is split along corners 0 and 2, so its corners must be given in order around
        // the edge.
        AddTri(job, p[0], p[1], p[2], RC_WALKABLE_AREA);
        AddTri(job, p[0], p[2], p[3], RC_WALKABLE_AREA);
    }
    // No ground here. `data` stays empty, which BuildTiles takes as a tile with nothing to store.
    if (job.tris.empty()) return true;
    // Ground steeper than the slope limit is not walkable.
    rcClearUnwalkableTriangles(&ctx, cfg.walkableSlopeAngle, job.verts.data(), static_cast<int>(job.verts.size() / 3),
                               job.tris.data(), static_cast<int>(job.areas.size()), job.areas.data());

    std::vector<int> nearObstacles;
    for (std::size_t i = 0; i < job.in->obstacles.size(); ++i) {
        if (!job.obstacleFootprints[i].Overlaps(tileBox)) continue;
        nearObstacles.push_back(static_cast<int>(i));
        // Pulled in by a hair like the ground, so a face on a cell boundary does not block
        // the cell beyond it.
        std::array<Vec3, 8> b = job.in->obstacles[i];
        Vec3 c{};
        for (const Vec3& p : b) c += p * 0.125f;
        for (Vec3& p : b) {
            // Only x and z are pulled in, so the top and bottom of the box keep their heights.
            Vec3 toCentre{c.x - p.x, 0.f, c.z - p.z};
            float len = toCentre.magnitude();
            if (len > 0.f) p += toCentre * (s.cellSize * 1e-3f / len);
        }
        // The six faces of the box, as corner indices (bit 0 x, bit 1 y, bit 2 z).
        static const int kFaces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        // The faces are rasterised as unwalkable, so the box takes up space in the heightfield
        // without its top becoming ground.
        for (const auto& f : kFaces) {
            AddTri(job, b[f[0]], b[f[1]], b[f[2]], RC_NULL_AREA);
            AddTri(job, b[f[0]], b[f[2]], b[f[3]], RC_NULL_AREA);
        }
    }

    RecastScratch r;
    r.solid = rcAllocHeightfield();
    if (!r.solid || !rcCreateHeightfield(&ctx, *r.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
        out.error = "could not allocate the heightfield";
        return false;
    }
    if (!rcRasterizeTriangles(&ctx, job.verts.data(), static_cast<int>(job.verts.size() / 3), job.tris.data(),
                              job.areas.data(), static_cast<int>(job.areas.size()), *r.solid, cfg.walkableClimb)) {
        out.error = "could not rasterise the ground";
        return false;
    }
    // No ledge filter: the ground ends in a drop on every side and the erosion below already
    // keeps agents a radius from it; the filter would take one more cell off every edge.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *r.solid);
    // Drops floors with less than walkableHeight cells free above them, 20 cells or 2 m with the
    // defaults.
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *r.solid);

    r.compact = rcAllocCompactHeightfield();
    if (!r.compact || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *r.solid, *r.compact)) {
        out.error = "could not build the compact heightfield";
        return false;
    }
    // The compact form replaces it from here on, so its memory is returned early. The pointer must
    // be nulled or RecastScratch would free it again.
    rcFreeHeightField(r.solid);
    r.solid = nullptr;

    // Obstacles are also marked as volumes, so a flat or low box (a pond, a mat) blocks as
    // surely as a wall; marking before the erosion keeps agents a radius away from them.
    for (int i : nearObstacles) {
        const auto& b = job.in->obstacles[static_cast<std::size_t>(i)];
        float hull[8 * 3];
        const int n = FootprintHull(b, hull);
        if (n < 3) continue;
        // The marked range reaches one climb and one cell below the box and one cell above it.
        // With the defaults, a box from y 0 to 1 blocks floors between -0.5 and 1.1.
        float lo = b[0].y, hi = b[0].y;
        for (const Vec3& p : b) {
            lo = std::fmin(lo, p.y);
            hi = std::fmax(hi, p.y);
        }
        // A span's floor rounds up to the next cell above the box's top.
        rcMarkConvexPolyArea(&ctx, hull, n, lo - s.agentMaxClimb - s.cellHeight, hi + s.cellHeight, RC_NULL_AREA,
                             *r.compact);
    }
    // Takes walkableRadius cells off around every edge and blocked cell, which is why it has to
    // follow the obstacle marking.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *r.compact)) {
        out.error = "could not erode the walkable area";
        return false;
    }
    // rcBuildRegions grows its regions from this field, so it must be built first.
    if (!rcBuildDistanceField(&ctx, *r.compact)) {
        out.error = "could not build the distance field";
        return false;
    }
    // Passing borderSize keeps the padding cells out of the regions; they have done their work in
    // the erosion.
    if (!rcBuildRegions(&ctx, *r.compact, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea)) {
        out.error = "could not build regions";
        return false;
    }
    r.contours = rcAllocContourSet();
    if (!r.contours || !rcBuildContours(&ctx, *r.compact, cfg.maxSimplificationError, cfg.maxEdgeLen, *r.contours)) {
        out.error = "could not build contours";
        return false;
    }
    // Ground was present but blocked or eroded away completely. That is a valid empty tile, not a
    // failure.
    if (r.contours->nconts == 0) return true;
    r.polys = rcAllocPolyMesh();
    if (!r.polys || !rcBuildPolyMesh(&ctx, *r.contours, cfg.maxVertsPerPoly, *r.polys)) {
        out.error = "could not build the polygon mesh";
        return false;
    }
    r.detail = rcAllocPolyMeshDetail();
    if (!r.detail || !rcBuildPolyMeshDetail(&ctx, *r.polys, *r.compact, cfg.detailSampleDist,
                                            cfg.detailSampleMaxError, *r.detail)) {
        out.error = "could not build the detail mesh";
        return false;
    }
    rcPolyMesh& pm = *r.polys;
    if (pm.npolys == 0) return true;
    // Detour indexes a tile's vertices with 16 bits and refuses this many. Testing here lets the
    // message name the setting to change.
    if (pm.nverts >= 0xffff) {
        out.error = "a tile has too many vertices; lower tileSize";
        return false;
    }
    // Recast lifts the detail mesh by one cell height; put it back on the ground.
    for (int i = 0; i < r.detail->nverts; ++i) r.detail->verts[i * 3 + 1] -= cfg.ch;
    // Detour's default query filter passes over polygons that have no flag set, so walkable ones
    // need a bit.
    for (int i = 0; i < pm.npolys; ++i) pm.flags[i] = pm.areas[i] == RC_WALKABLE_AREA ? 1 : 0;

    for (int i = 0; i < pm.nverts; ++i) {
        // Vertices are stored as cell counts from bmin: with bmin x at 16 and a cell size of 0.25,
        // a count of 8 is x = 18.
        const unsigned short* v = &pm.verts[i * 3];
        Vec3 p{pm.bmin[0] + v[0] * pm.cs, pm.bmin[1] + v[1] * pm.ch, pm.bmin[2] + v[2] * pm.cs};
        if (i == 0)
            tileBounds = Aabb(p, Vec3{});
        else
            tileBounds.Encapsulate(p);
    }

    dtNavMeshCreateParams params;
    // Fields not set below, such as those for off-mesh connections, have to read as null or zero.
    std::memset(&params, 0, sizeof(params));
    params.verts = pm.verts;
    params.vertCount = pm.nverts;
    params.polys = pm.polys;
    params.polyAreas = pm.areas;
    params.polyFlags = pm.flags;
    params.polyCount = pm.npolys;
    params.nvp = pm.nvp;
    params.detailMeshes = r.detail->meshes;
    params.detailVerts = r.detail->verts;
    params.detailVertsCount = r.detail->nverts;
    params.detailTris = r.detail->tris;
    params.detailTriCount = r.detail->ntris;
    // Detour takes these three in world units, whereas rcConfig above takes cells.
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentMaxClimb;
    params.tileX = tx;
    // Detour calls the second horizontal tile index y; here it runs along z.
    params.tileY = tz;
    params.tileLayer = 0;
    // Recast has already removed the border from these bounds, so they describe the tile itself.
    rcVcopy(params.bmin, pm.bmin);
    rcVcopy(params.bmax, pm.bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* raw = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &raw, &size)) {
        out.error = "Detour refused the tile data";
        return false;
    }
    // Detour allocates the block with its own allocator. Copying it into the vector gives the
    // result ordinary ownership, and the original must go back through dtFree.
    data.assign(raw, raw + size);
    dtFree(raw);
    tilePolygons = pm.npolys;
    out.polygons += pm.npolys;
    out.maxPolygonsPerTile = std::max(out.maxPolygonsPerTile, pm.npolys);
    return true;
}

} // namespace

namespace {

// Needs at least one ground quad; the callers return early when there is none.
Box2 GroundFootprint(const NavBuildInput& in) {
    Box2 all = Footprint(in.ground[0]);
    for (const auto& q : in.ground) {
        Box2 b = Footprint(q);
        all.minX = std::fmin(all.minX, b.minX);
        all.minZ = std::fmin(all.minZ, b.minZ);
        all.maxX = std::fmax(all.maxX, b.maxX);
        all.maxZ = std::fmax(all.maxZ, b.maxZ);
    }
    return all;
}

struct CellCounts {
    int walkableHeight, walkableClimb, walkableRadius, borderSize;
};

CellCounts CountsFor(const NavBuildSettings& s) {
    CellCounts c;
    c.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
    c.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / s.cellHeight));
    // The small subtraction stops a ratio that rounding has nudged just above a whole number from
    // costing an extra cell of radius.
    c.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize - 1e-4f));
    // Wider than the erosion, so that the artificial edge of the padded tile does not eat into the
    // tile proper. The defaults give 2 + 3 = 5.
    c.borderSize = c.walkableRadius + 3;
    return c;
}

// The tile and its border: everything Recast looks at for one tile.
Box2 PaddedTile(const NavBuildSettings& s, const NavTileGrid& grid, NavTileKey key) {
    // Must match the padding in BuildTile; a smaller box would let a signature miss input that the
    // build sees.
    const float pad = s.cellSize * static_cast<float>(CountsFor(s).borderSize);
    const float t = grid.tileWorldSize;
    return {grid.origin.x + static_cast<float>(key.x) * t - pad, grid.origin.z + static_cast<float>(key.z) * t - pad,
            grid.origin.x + static_cast<float>(key.x + 1) * t + pad,
            grid.origin.z + static_cast<float>(key.z + 1) * t + pad};
}

// The part of a ground quad inside a box, seen from above (heights interpolated along the
// edges); at most eight corners.
int ClipQuad(const std::array<Vec3, 4>& quad, const Box2& box, Vec3* out) {
    // Each cut adds at most one corner to a convex quad, 4 + 4 = 8, so 12 entries are enough.
    Vec3 a[12], b[12];
    int n = 4;
    for (int i = 0; i < 4; ++i) a[i] = quad[static_cast<std::size_t>(i)];
    // Keep the side of each of the four box edges that lies inside.
    for (int edge = 0; edge < 4 && n > 0; ++edge) {
        const auto inside = [&](const Vec3& p) {
            switch (edge) {
            case 0: return p.x >= box.minX;
            case 1: return p.x <= box.maxX;
            case 2: return p.z >= box.minZ;
            default: return p.z <= box.maxZ;
            }
        };
        const auto cut = [&](const Vec3& p, const Vec3& q) {
            // The divisor cannot be 0, since this is called only when p and q lie on different
            // sides of the edge. With minX = 2, p.x = 0 and q.x = 8, t is 0.25.
            float t;
            switch (edge) {
            case 0: t = (box.minX - p.x) / (q.x - p.x); break;
            case 1: t = (box.maxX - p.x) / (q.x - p.x); break;
            case 2: t = (box.minZ - p.z) / (q.z - p.z); break;
            default: t = (box.maxZ - p.z) / (q.z - p.z); break;
            }
            Vec3 r = p + (q - p) * t;
            // The clipped coordinate is the box edge itself, not a rounded copy of it.
            if (edge == 0) r.x = box.minX;
            if (edge == 1) r.x = box.maxX;
            if (edge == 2) r.z = box.minZ;
            if (edge == 3) r.z = box.maxZ;
            return r;
        };
        int m = 0;
        // Walks the outline once per box edge, keeping the inside corners and adding a point
        // wherever a side crosses. The modulo closes the outline.
        for (int i = 0; i < n; ++i) {
            const Vec3& p = a[i];
            const Vec3& q = a[(i + 1) % n];
            const bool pin = inside(p), qin = inside(q);
            if (pin) b[m++] = p;
            if (pin != qin) b[m++] = cut(p, q);
        }
        // When nothing is left this is 0, which ends the outer loop and makes the function return
        // 0.
        n = m;
        for (int i = 0; i < n; ++i) a[i] = b[i];
    }
    for (int i = 0; i < n; ++i) out[i] = a[i];
    return n;
}

struct Digest {
    std::uint64_t h = 1469598103934665603ull;
    // Each byte is mixed in and then multiplied through, so the result depends on the order of the
    // bytes as well as their values.
    void Bytes(const void* p, std::size_t n) {
        const auto* c = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) {
            h ^= c[i];
            h *= 1099511628211ull;
        }
    }
    void Float(float f) {
        if (f == 0.f) f = 0.f;  // -0 and +0 build the same
        Bytes(&f, sizeof f);
    }
    void Int(int i) { Bytes(&i, sizeof i); }
    void Point(const Vec3& p) {
        Float(p.x);
        Float(p.y);
        Float(p.z);
    }
};

// The job stores the addresses of `s` and `in`, so both must stay alive while it is used.
TileJob MakeJob(const NavBuildSettings& s, const NavTileGrid& grid, const NavBuildInput& in) {
    TileJob job;
    job.s = &s;
    job.in = &in;
    const CellCounts c = CountsFor(s);
    job.walkableHeight = c.walkableHeight;
    job.walkableClimb = c.walkableClimb;
    job.walkableRadius = c.walkableRadius;
    job.borderSize = c.borderSize;
    job.originX = grid.origin.x;
    job.originZ = grid.origin.z;
    job.minY = grid.origin.y;
    job.maxY = grid.maxY;
    job.obstacleFootprints.reserve(in.obstacles.size());
    for (const auto& b : in.obstacles) job.obstacleFootprints.push_back(Footprint(b));
    return job;
}

} // namespace

// Without ground only the tile size is set. With ground, the grid starts at the lowest x and z of
// all quads, so moving that corner shifts every tile.
NavTileGrid NavMeshBuilder::GridFor(const NavBuildSettings& s, const NavBuildInput& in) {
    NavTileGrid grid;
    grid.tileWorldSize = s.cellSize * static_cast<float>(s.tileSize);
    if (in.ground.empty()) return grid;
    const Box2 all = GroundFootprint(in);
    float lowest = in.ground[0][0].y, highest = lowest;
    for (const auto& q : in.ground)
        for (const Vec3& p : q) {
            lowest = std::fmin(lowest, p.y);
            highest = std::fmax(highest, p.y);
        }
    // The vertical grid is anchored on the reference level so that level comes out exact.
    const int below = static_cast<int>(std::ceil((in.referenceY - lowest) / s.cellHeight)) +
                      static_cast<int>(std::ceil(s.agentMaxClimb / s.cellHeight)) + 4;
    // A whole number of cells below referenceY. With the defaults and flat ground at referenceY 0,
    // `below` is 0 + 4 + 4 = 8 and the origin lies at y = -0.8.
    grid.origin = Vec3{all.minX, in.referenceY - static_cast<float>(below) * s.cellHeight, all.minZ};
    // Leaves room for an agent standing on the highest ground: with that ground at 0 the defaults
    // give 2 + 0.4 + 0.4 = 2.8.
    grid.maxY = highest + s.agentHeight + s.agentMaxClimb + 4.f * s.cellHeight;
    return grid;
}

// The ranges include both ends. On false the four outputs are left untouched.
bool NavMeshBuilder::TileRange(const NavTileGrid& grid, const NavBuildInput& in, int& x0, int& z0, int& x1, int& z1) {
    if (in.ground.empty() || grid.tileWorldSize <= 0.f) return false;
    const Box2 all = GroundFootprint(in);
    const float t = grid.tileWorldSize;
    // A ground edge on a tile boundary does not reach into the next tile.
    x0 = static_cast<int>(std::floor((all.minX - grid.origin.x) / t + 1e-4f));
    z0 = static_cast<int>(std::floor((all.minZ - grid.origin.z) / t + 1e-4f));
    // Ground 20 m wide on 16 m tiles gives ceil(1.25) - 1 = 1, so tiles 0 and 1. At exactly 32 m
    // the small subtraction keeps the result at 1 instead of risking 2. The max keeps at least one
    // tile for ground without width.
    x1 = std::max(x0, static_cast<int>(std::ceil((all.maxX - grid.origin.x) / t - 1e-4f)) - 1);
    z1 = std::max(z0, static_cast<int>(std::ceil((all.maxZ - grid.origin.z) / t - 1e-4f)) - 1);
    return true;
}

// Equal inputs give equal signatures. Quads and boxes are hashed in list order, so reordering them
// changes the result even though the shapes are the same.
std::uint64_t NavMeshBuilder::TileSignature(const NavBuildSettings& s, const NavTileGrid& grid,
                                            const NavBuildInput& in, NavTileKey key) {
    Digest d;
    for (float f : {s.cellSize, s.cellHeight, s.agentRadius, s.agentHeight, s.agentMaxClimb, s.agentMaxSlope})
        d.Float(f);
    d.Int(s.tileSize);
    d.Point(grid.origin);
    d.Float(grid.tileWorldSize);
    d.Float(grid.maxY);
    d.Int(key.x);
    d.Int(key.z);
    const Box2 box = PaddedTile(s, grid, key);
    Vec3 clipped[12];
    for (const auto& q : in.ground) {
        if (!Footprint(q).Overlaps(box)) continue;
        // Only the part inside the padded tile is hashed, so a quad that changes far away leaves
        // this signature alone as long as the grid stays the same.
        const int n = ClipQuad(q, box, clipped);
        // The corner count separates one quad's points from the next one's.
        d.Int(n);
        for (int i = 0; i < n; ++i) d.Point(clipped[i]);
    }
    // No corner count is negative, so this marks where the ground ends and the obstacles begin.
    d.Int(-1);
    for (const auto& o : in.obstacles) {
        // Overlapping obstacles are hashed whole, so moving any corner of one changes the
        // signature, even a corner outside the tile.
        if (!Footprint(o).Overlaps(box)) continue;
        for (const Vec3& p : o) d.Point(p);
    }
    return d.h;
}

// Stops at the first tile that fails and returns false with out.error set; tiles finished before
// it remain in `out`. Having no ground counts as success with no tiles.
bool NavMeshBuilder::BuildTiles(const NavBuildSettings& s, const NavTileGrid& grid, const NavBuildInput& in,
                                const std::vector<NavTileKey>& tiles, NavBuildResult& out) {
    out = NavBuildResult{};
    out.origin = grid.origin;
    out.tileWorldSize = grid.tileWorldSize;
    if (in.ground.empty()) return true;
    TileJob job = MakeJob(s, grid, in);
    bool any = false;
    for (const NavTileKey& key : tiles) {
        std::vector<unsigned char> data;
        Aabb bounds;
        int polygons = 0;
        if (!BuildTile(job, key.x, key.z, out, data, bounds, polygons)) return false;
        // Empty tiles get no entry, so out.tiles can be shorter than `tiles` and its entries must
        // be matched by their x and z.
        if (data.empty()) continue;
        if (!any)
            out.bounds = bounds;
        else {
            // Growing starts with the second stored tile; the first one sets the bounds, so the
            // default box never becomes part of them.
            out.bounds.Encapsulate(bounds.min());
            out.bounds.Encapsulate(bounds.max());
        }
        any = true;
        out.tiles.push_back({key.x, key.z, std::move(data), polygons, bounds});
    }
    return true;
}

bool NavMeshBuilder::Build(const NavBuildSettings& s, const NavBuildInput& in, NavBuildResult& out) {
    out = NavBuildResult{};
    if (in.ground.empty()) return true;
    const NavTileGrid grid = GridFor(s, in);
    int x0, z0, x1, z1;
    // The result needs no test: there is ground, and validated settings give a tile size above 0.
    TileRange(grid, in, x0, z0, x1, z1);
    std::vector<NavTileKey> keys;
    for (int tz = z0; tz <= z1; ++tz)
        for (int tx = x0; tx <= x1; ++tx) keys.push_back({tx, tz});
    if (!BuildTiles(s, grid, in, keys, out)) return false;
    // Set after BuildTiles because that call resets `out`. The counts cover the whole range, empty
    // tiles included.
    out.tilesX = x1 - x0 + 1;
    out.tilesZ = z1 - z0 + 1;
    return true;
}

} // namespace meadow
