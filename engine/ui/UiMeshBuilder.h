#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace meadow {

class Texture2D;

struct UiVertex {
    float x, y, z;
    float u, v;
    std::uint8_t r, g, b, a;
};

// The triangles of one frame's UI, on the CPU, in draw order, cut into batches that share
// a texture and a layer (one layer per canvas, each with its own matrix).
class UiMeshBuilder {
public:
    enum class Source : std::uint8_t { White, Glyphs, Sprite };
    struct Batch {
        Source source = Source::White;
        Texture2D* sprite = nullptr;
        int layer = 0;
        std::uint32_t firstIndex = 0;
        std::uint32_t indexCount = 0;
    };

    void Clear();
    void SetLayer(int layer);
    void SetSource(Source source, Texture2D* sprite = nullptr);

    std::uint32_t AddVertex(Vec3 position, Vec2 uv, Rgba color);
    void AddTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);
    // Corners in order bottom-left, top-left, top-right, bottom-right.
    void AddQuad(const Vec3 (&corners)[4], Vec2 uvMin, Vec2 uvMax, Rgba color);

    const std::vector<UiVertex>& vertices() const { return _vertices; }
    const std::vector<std::uint32_t>& indices() const { return _indices; }
    const std::vector<Batch>& batches() const { return _batches; }

private:
    Batch& Current();
    std::vector<UiVertex> _vertices;
    std::vector<std::uint32_t> _indices;
    std::vector<Batch> _batches;
    int _layer = 0;
    Source _source = Source::White;
    Texture2D* _sprite = nullptr;
};

} // namespace meadow
