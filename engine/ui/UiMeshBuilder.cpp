/*
 * Collects vertices and indices and cuts them into batches as the drawing state changes. Setting a
 * layer or source only records it; the next triangle compares it with the last batch and opens a
 * new one if they differ. Earlier batches are never reopened, since that would break the draw
 * order, so sources A, B, A on one layer give three batches.
 */
#include "engine/ui/UiMeshBuilder.h"

#include <cmath>

namespace meadow {

namespace {
// Clamping first keeps the result within a byte; 0.196 becomes 50.
std::uint8_t ToByte(float v) { return static_cast<std::uint8_t>(std::lround(math::Clamp01(v) * 255.f)); }
} // namespace

void UiMeshBuilder::Clear() {
    _vertices.clear();
    _indices.clear();
    _batches.clear();
    _layer = 0;
    _source = Source::White;
    _sprite = nullptr;
}

void UiMeshBuilder::SetLayer(int layer) { _layer = layer; }

void UiMeshBuilder::SetSource(Source source, Texture2D* sprite) {
    _source = source;
    // A sprite passed with another source is dropped, so it cannot split batches that share a
    // texture.
    _sprite = source == Source::Sprite ? sprite : nullptr;
}

UiMeshBuilder::Batch& UiMeshBuilder::Current() {
    if (_batches.empty() || _batches.back().layer != _layer || _batches.back().source != _source ||
        _batches.back().sprite != _sprite) {
        Batch b;
        b.source = _source;
        b.sprite = _sprite;
        b.layer = _layer;
        b.firstIndex = static_cast<std::uint32_t>(_indices.size());
        _batches.push_back(b);
    }
    return _batches.back();
}

std::uint32_t UiMeshBuilder::AddVertex(Vec3 p, Vec2 uv, Rgba c) {
    _vertices.push_back({p.x, p.y, p.z, uv.x, uv.y, ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)});
    return static_cast<std::uint32_t>(_vertices.size() - 1);
}

void UiMeshBuilder::AddTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    // Must come before the indices are added, because a new batch takes the current index count as
    // its start.
    Batch& batch = Current();
    _indices.push_back(a);
    _indices.push_back(b);
    _indices.push_back(c);
    batch.indexCount += 3;
}

void UiMeshBuilder::AddQuad(const Vec3 (&q)[4], Vec2 uvMin, Vec2 uvMax, Rgba color) {
    std::uint32_t a = AddVertex(q[0], {uvMin.x, uvMin.y}, color);
    std::uint32_t b = AddVertex(q[1], {uvMin.x, uvMax.y}, color);
    std::uint32_t c = AddVertex(q[2], {uvMax.x, uvMax.y}, color);
    std::uint32_t d = AddVertex(q[3], {uvMax.x, uvMin.y}, color);
    AddTriangle(a, b, c);
    AddTriangle(a, c, d);
}

} // namespace meadow
