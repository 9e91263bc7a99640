#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

namespace meadow {

class Texture2D;
class GraphicsBuffer;

// Named shader inputs by property id: numbers, vectors, matrices, textures and buffers.
// Materials and compute shaders keep their values here; programs read them when they draw
// or dispatch. Copying a block copies the values (textures and buffers stay shared).
class PropertyBlock {
public:
    enum class Kind : std::uint8_t { Float, Int, Vector, Matrix };
    struct Value {
        Kind kind = Kind::Float;
        glm::mat4 m{0.f};  // floats and ints in m[0][0], vectors in m[0]
        float f() const { return kind == Kind::Int ? static_cast<float>(i) : m[0][0]; }
        int i = 0;
        glm::vec4 v() const { return m[0]; }
    };

    void SetFloat(int id, float value);
    void SetInt(int id, int value);
    void SetVector(int id, const glm::vec4& value);
    void SetMatrix(int id, const glm::mat4& value);
    void SetTexture(int id, std::shared_ptr<Texture2D> texture);
    void SetBuffer(int id, std::shared_ptr<GraphicsBuffer> buffer);

    const Value* Find(int id) const;
    const std::shared_ptr<Texture2D>* FindTexture(int id) const;
    const std::shared_ptr<GraphicsBuffer>* FindBuffer(int id) const;

    // Bumped by every change, so a program can skip re-sending values it already has.
    std::uint64_t version() const { return _version; }
    bool empty() const { return _values.empty() && _textures.empty() && _buffers.empty(); }

private:
    Value& Slot(int id, Kind kind);
    std::vector<std::pair<int, Value>> _values;
    std::vector<std::pair<int, std::shared_ptr<Texture2D>>> _textures;
    std::vector<std::pair<int, std::shared_ptr<GraphicsBuffer>>> _buffers;
    std::uint64_t _version = NextVersion();
    static std::uint64_t NextVersion();
};

} // namespace meadow
