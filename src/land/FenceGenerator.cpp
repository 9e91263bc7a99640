/*
 * Turns a rectangle's size into one fence mesh. Build lays out the pole feet, makes each pole,
 * rail and brace as a tube whose indices continue from the vertices gathered so far, then uploads
 * the joined lists. An immediate CreateFence calls Build directly. A timed one lets a tween note a
 * size on each update, which LateUpdate builds once, and its completion builds the final size and
 * moves the ground. _size carries the latest size from one growth to the next.
 */
#include "src/land/FenceGenerator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/PortableMath.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/nav/NavWorld.h"
#include "engine/render/MeshFilter.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"
#include "engine/tween/TweenManager.h"

namespace meadow {
namespace {

constexpr float kDegToRad = 3.14159265358979323846f / 180.f;

// Returns the target itself once it is within maxDelta, so repeated steps end exactly on it and a
// zero length is never divided by.
Vec2 MoveTowards(Vec2 current, Vec2 target, float maxDelta) {
    const Vec2 d = target - current;
    const float len = d.magnitude();
    if (len <= maxDelta || len == 0.f) return target;
    return current + d / len * maxDelta;
}

}  // namespace

// Appends a ring of corners around the axis newForward, which must have length one. With single
// unset each corner goes in twice in a row, so corner k sits at 2k and 2k + 1 of the ring. The
// returned view points into out and is good only until that list grows past its capacity or is
// cleared.
std::span<const Vec3> FenceGenerator::GetCircle(Vec3 point, Vec3 newForward, Vec3 newRight, float radius, int corners,
                                                bool single, std::vector<Vec3>& out) const {
    const std::size_t first = out.size();
    // Not normalised: a short right vector makes a narrower ring.
    const Vec3 u = Vec3::Cross(newForward, newRight);
    // Each corner is u turned about the axis by the angle: u and side span the ring's plane, and
    // along is the part of u on the axis, which is zero here apart from rounding.
    const Vec3 side = Vec3::Cross(newForward, u);
    const Vec3 along = newForward * Vec3::Dot(newForward, u);
    // Four corners give a step of 90 and angles of 45, 135, 225 and 315 degrees.
    const float step = 360.f / static_cast<float>(corners);
    // Half a step in, so rounding of the summed angle can never add or drop a corner.
    for (float angle = step * 0.5f; angle < 360.f; angle += step) {
        const float c = portable::Cos(angle * kDegToRad), s = portable::Sin(angle * kDegToRad);
        const Vec3 p = point + (u * c + side * s + along * (1.f - c)) * radius;
        out.push_back(p);
        if (!single) out.push_back(p);
    }
    return {out.data() + first, out.size() - first};
}

// Makes one tube with indices that are already absolute: lastCount is the number of vertices in
// the fence before it. The points lie in the order bottom ring, top ring (2h each), then with
// facesNeeded the top cap's ring and centre and the bottom cap's ring and centre. For h = 4 that
// is 26 points, or 16 without caps. The index arithmetic below depends on this order.
Pole FenceGenerator::CreatePole(Vec3 lowPoint, Vec3 highPoint, int lastCount, Vec3 right, float radius,
                                bool facesNeeded) {
    const int h = _corners;
    const Vec3 f = (highPoint - lowPoint).normalized();
    _polePoints.clear();
    _poleTriangles.clear();
    GetCircle(lowPoint, f, right, radius, h, false, _polePoints);
    GetCircle(highPoint, f, right, radius, h, false, _polePoints);
    if (facesNeeded) {
        GetCircle(highPoint, f, right, radius, h, true, _polePoints);
        _polePoints.push_back(highPoint);
        GetCircle(lowPoint, f, right, radius, h, true, _polePoints);
        _polePoints.push_back(lowPoint);
    }
    // b and t give the index of copy c of corner k in the bottom and top ring. With h = 4 and
    // lastCount = 26, b(1, 0) is 28 and t(1, 0) is 36.
    auto b = [&](int k, int c) { return lastCount + 2 * k + c; };
    auto t = [&](int k, int c) { return lastCount + 2 * h + 2 * k + c; };
    auto tri = [&](int a, int bb, int c) {
        _poleTriangles.push_back(a);
        _poleTriangles.push_back(bb);
        _poleTriangles.push_back(c);
    };
    // Neighbouring faces take different copies of their shared corner, so no vertex is shared
    // and the recomputed normals stay flat.
    for (int i = 0; i + 1 < h; ++i) {
        const int c = i % 2;
        tri(b(i, c), t(i + 1, c), t(i, c));
        tri(b(i + 1, c), t(i + 1, c), b(i, c));
    }
    // The last corner's free copy: copy 1 when the corner count is even, copy 0 when odd.
    const int last = (h - 1) % 2;
    // This face closes the tube from the last corner back to corner 0, whose copy 0 was taken by
    // the first face.
    tri(b(h - 1, last), b(0, 1), t(h - 1, last));
    tri(t(0, 1), t(h - 1, last), b(0, 1));
    if (facesNeeded) {
        // For h = 4 the top cap's ring is 16 to 19 with its centre at 20, and the bottom one's is
        // 21 to 24 with its centre at 25, all after lastCount. The two caps wind in opposite
        // directions so that they face away from each other.
        const int topCentre = lastCount + 5 * h, top = lastCount + 4 * h;
        for (int i = 0; i < h; ++i) tri(topCentre, top + i, top + (i + 1) % h);
        const int bottomCentre = lastCount + 6 * h + 1, bottom = lastCount + 5 * h + 1;
        for (int i = 0; i < h; ++i) tri(bottomCentre, bottom + (i + 1) % h, bottom + i);
    }
    return Pole(_polePoints, _poleTriangles);
}

std::span<const Vec3> FenceGenerator::CreatePolePoints(Vec2 size) {
    leftDownCorner = {size.x * -0.5f, 0.f, size.y * -0.5f};
    leftUpCorner = {size.x * -0.5f, 0.f, size.y * 0.5f};
    rightUpCorner = {size.x * 0.5f, 0.f, size.y * 0.5f};
    rightDownCorner = {size.x * 0.5f, 0.f, size.y * -0.5f};

    const float d = poleToPoleDistance;
    // The cast drops the fraction. A size of 10 by 7 with poles 3 apart gives nX = 3 and nY = 2,
    // with steps of 1 / 3 + 3 = 3.33 and 1 / 2 + 3 = 3.5.
    const int nX = static_cast<int>(size.x / d);
    const int nY = static_cast<int>(size.y / d);
    // The leftover length is shared out so the poles of a side reach its far corner. A side
    // with no pole never uses its step.
    const float stepX = nX > 0 ? std::fmod(size.x, d) / static_cast<float>(nX) + d : 0.f;
    const float stepZ = nY > 0 ? std::fmod(size.y, d) / static_cast<float>(nY) + d : 0.f;

    _feet.clear();
    // The feet go once round the rectangle. Each side starts on its own corner and stops one step
    // before the next, where the following side begins, so no corner gets two poles. The braces
    // rely on this order to join neighbours.
    for (int i = 0; i < nY; ++i) _feet.push_back(leftDownCorner + Vec3{0.f, 0.f, stepZ} * static_cast<float>(i));
    for (int i = 0; i < nX; ++i) _feet.push_back(leftUpCorner + Vec3{stepX, 0.f, 0.f} * static_cast<float>(i));
    for (int i = 0; i < nY; ++i) _feet.push_back(rightUpCorner + Vec3{0.f, 0.f, -stepZ} * static_cast<float>(i));
    for (int i = 0; i < nX; ++i) _feet.push_back(rightDownCorner + Vec3{-stepX, 0.f, 0.f} * static_cast<float>(i));
    return _feet;
}

// The indices are copied unchanged, so a tube must be appended before another is made from a newer
// vertex count.
void FenceGenerator::Append(const Pole& pole) {
    _vertices.insert(_vertices.end(), pole.points.begin(), pole.points.end());
    _triangles.insert(_triangles.end(), pole.triangles.begin(), pole.triangles.end());
}

void FenceGenerator::CreateFence(Vec2 size, Vec3 center, bool upgradeGround) {
    // Drops a size still waiting from a growth, which LateUpdate would otherwise build over this
    // one.
    _deferred = false;
    Build(size, center, upgradeGround, true);
}

void FenceGenerator::LateUpdate() {
    if (!_deferred) return;
    _deferred = false;
    Build(_deferredSize, {}, false, false);
}

void FenceGenerator::Build(Vec2 size, Vec3 center, bool upgradeGround, bool rebuildNow) {
    _size = size;
    const BuildKey key = KeyFor(size);
    // Reserve can create an empty mesh before the first build, so having a mesh doesn't prove it
    // holds a fence; _hasBuilt does. Even when the mesh is reused, the ground is still upgraded if
    // asked.
    if (_mesh && _hasBuilt && key == _built) {
        ShowMesh();
        if (upgradeGround) UpgradeGround(center, rebuildNow);
        return;
    }
    _built = key;
    _hasBuilt = true;
    // A tube needs at least a triangle of corners.
    _corners = std::max(3, resolution);
    _vertices.clear();
    _triangles.clear();
    const std::span<const Vec3> feet = CreatePolePoints(size);
    const auto count = [&] { return static_cast<int>(_vertices.size()); };

    for (const Vec3& p : feet)
        Append(CreatePole(p, p + Vec3{0.f, fenceHeight, 0.f}, count(), Vec3::right(), poleRaius, true));

    // With a height of 3, a ground distance of 0.5 and three rails, the gap is (3 - 1) / 2 = 1 and
    // the rails lie at 0.5, 1.5 and 2.5.
    if (sidePoleCount >= 1) {
        // One rail sits at the lowest rail's height.
        const float gap = sidePoleCount > 1
                              ? (fenceHeight - 2.f * sidePoleDistanceFromGround) / static_cast<float>(sidePoleCount - 1)
                              : 0.f;
        // Each right vector lies across its side. One parallel to the side would make the cross
        // product in GetCircle zero and collapse the rail to a line.
        const struct {
            Vec3 from, to, right;
        } sides[] = {{leftDownCorner, leftUpCorner, Vec3::right()},
                     {leftUpCorner, rightUpCorner, Vec3::forward()},
                     {rightUpCorner, rightDownCorner, Vec3::right()},
                     {rightDownCorner, leftDownCorner, Vec3::forward()}};
        for (const auto& side : sides)
            for (int i = 0; i < sidePoleCount; ++i) {
                const Vec3 up{0.f, sidePoleDistanceFromGround + gap * static_cast<float>(i), 0.f};
                Append(CreatePole(side.from + up, side.to + up, count(), side.right, sidePoleRadius, false));
            }
    }

    if (dropSidesOn) {
        const std::size_t n = feet.size();
        for (std::size_t i = 1; i <= n; ++i) {
            const Vec3 low = feet[i - 1] + Vec3{0.f, dropSideOffset, 0.f};
            // The remainder joins the last foot to the first, closing the loop. With no feet the
            // loop body never runs, so there is no division by zero.
            const Vec3 high = feet[i % n] + Vec3{0.f, fenceHeight - dropSideOffset, 0.f};
            // Left unnormalised, so a brace is as much thinner as it is steep.
            const Vec3 r = Vec3::Cross((high - low).normalized(), Vec3::up());
            Append(CreatePole(low, high, count(), r, sidePoleRadius, false));
        }
    }

    if (!_mesh)
        _mesh = Mesh::Create("Custum Fence");
    else
        _mesh->Clear();
    _mesh->SetVertices(_vertices);
    _mesh->SetTriangles(_triangles, 0, false);
    _mesh->RecalculateBounds();
    _mesh->RecalculateNormals();
    _mesh->RecalculateTangents();
    ShowMesh();

    if (upgradeGround) UpgradeGround(center, rebuildNow);
}

// These counts repeat what Build produces and must change with it. An open tube has 4h vertices
// and 6h indices; caps add 2h + 2 vertices and 6h indices. With the default settings a 10 by 10
// fence has 12 poles and 8 rails: 12 * 26 + 8 * 16 = 440 vertices and 12 * 48 + 8 * 24 = 768
// indices.
void FenceGenerator::Reserve(Vec2 size) {
    const int h = std::max(3, resolution);
    const int nX = static_cast<int>(size.x / poleToPoleDistance), nY = static_cast<int>(size.y / poleToPoleDistance);
    const std::size_t feet = static_cast<std::size_t>(std::max(0, 2 * (nX + nY)));
    const std::size_t capped = static_cast<std::size_t>(6 * h + 2), open = static_cast<std::size_t>(4 * h);
    const std::size_t tubes = 4 * static_cast<std::size_t>(std::max(0, sidePoleCount)) + (dropSidesOn ? feet : 0);
    const std::size_t vertices = feet * capped + tubes * open;
    const std::size_t indices = feet * 12 * static_cast<std::size_t>(h) + tubes * 6 * static_cast<std::size_t>(h);
    _feet.reserve(feet);
    _polePoints.reserve(capped);
    _poleTriangles.reserve(12 * static_cast<std::size_t>(h));
    _vertices.reserve(vertices);
    _triangles.reserve(indices);
    if (!_mesh) _mesh = Mesh::Create("Custum Fence");
    _mesh->Reserve(vertices, indices, true);
}

// The values follow the field order of BuildKey. A setting that shapes the mesh has to be listed
// here, or changing it alone would leave the old mesh in place.
FenceGenerator::BuildKey FenceGenerator::KeyFor(Vec2 size) const {
    return {size,           resolution, sidePoleCount,      fenceHeight,
            sidePoleRadius, poleRaius,  poleToPoleDistance, sidePoleDistanceFromGround,
            dropSideOffset, dropSidesOn};
}

void FenceGenerator::ShowMesh() {
    if (!_filter) {
        MeshFilter* f = GetComponent<MeshFilter>();
        if (!f) f = gameObject().AddComponent<MeshFilter>();
        _filter = f;
    }
    if (_filter->sharedMesh != _mesh) _filter->sharedMesh = _mesh;
}

void FenceGenerator::UpgradeGround(Vec3 center, bool rebuildNow) {
    transform().SetPosition(center);
    if (!_groundNavigationSurface) return;
    // The ground keeps its own height and takes its scale from _size, which Build has just set. It
    // is moved and scaled before the navigation update is requested.
    Transform& ground = _groundNavigationSurface->transform();
    ground.SetPosition({center.x, ground.position().y, center.z});
    ground.SetLocalScale({_size.x, 1.f, _size.y});
    _groundNavigationSurface->UpdateNavMesh();
    // A build at once (the load) waits for its tiles; a growth's end swaps them in when ready.
    if (rebuildNow) scene().GetSystem<NavWorld>().FinishUpdate();
}

void FenceGenerator::CreateFence(Vec2 size, Vec3 center, float duration, std::function<void()> onComplete,
                                 float jumpHeight, Ease easeFunction) {
    struct Growth {
        Ref<FenceGenerator> generator;
        Vec2 size;
        Vec3 center;
        std::function<void()> onComplete;
        Vec2 currentSize;
        float speed;
    };
    // Both callbacks share this state, which outlives the call. The speed is the whole distance
    // per second, whatever the duration: from 10 by 10 to 13 by 14 the distance is 5, so a frame
    // of 0.02 seconds adds 0.1.
    auto g = std::make_shared<Growth>(
        Growth{Ref<FenceGenerator>(this), size, center, std::move(onComplete), _size, (size - _size).magnitude()});

    // Takes the larger size on each axis, since a fence may also shrink.
    Reserve(Vec2{std::max(size.x, _size.x), std::max(size.y, _size.y)});

    TweenManager& tweens = scene().GetSystem<TweenManager>();
    Transform& t = transform();
    // Two loops of half the duration, out and back, make the hop end together with the glides.
    Tween hop = tweens.MoveY(t, jumpHeight, duration * 0.5f).SetLoops(2, LoopType::Yoyo);
    hop.OnUpdate([g] {
        if (!g->generator) return;
        // The mesh built in a frame is the size before this frame's step. It is built once the
        // frame's work is done, so a frame whose growth also ends builds only the final fence.
        g->generator->_deferred = true;
        g->generator->_deferredSize = g->currentSize;
        g->generator->_size = g->currentSize;
        g->currentSize = MoveTowards(g->currentSize, g->size, g->speed * Time::deltaTime());
    });
    // The waiting size is cleared first, or LateUpdate would build it over the final fence. If the
    // generator is gone, neither the build nor onComplete runs.
    hop.OnComplete([g] {
        if (!g->generator) return;
        g->generator->_deferred = false;
        g->generator->Build(g->size, g->center, true, false);
        g->generator->_size = g->size;
        if (g->onComplete) g->onComplete();
    });
    tweens.CreateSequence()
        .Insert(0.f, tweens.MoveX(t, center.x, duration))
        .Insert(0.f, tweens.MoveZ(t, center.z, duration))
        .Insert(0.f, hop)
        .SetEase(easeFunction);
}

}  // namespace meadow
