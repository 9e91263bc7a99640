/*
 * Stores values, textures and buffers as lists of id pairs searched from the front, with at most
 * one entry per id in each list. Every setter takes a new number from one shared counter, even
 * when the value is unchanged.
 */
#include "engine/render/PropertyBlock.h"

namespace meadow {

std::uint64_t PropertyBlock::NextVersion() {
    // Global, so two blocks never share a version: a program can tell them apart by it.
    static std::uint64_t next = 0;
    return ++next;
}

// The reference points into _values, so it must be used before another id is added. An existing
// entry keeps its old contents until the setter overwrites them.
PropertyBlock::Value& PropertyBlock::Slot(int id, Kind kind) {
    _version = NextVersion();
    for (auto& [k, v] : _values)
        if (k == id) {
            v.kind = kind;
            return v;
        }
    _values.push_back({id, Value{}});
    _values.back().second.kind = kind;
    return _values.back().second;
}

void PropertyBlock::SetFloat(int id, float value) {
    Value& v = Slot(id, Kind::Float);
    v.m[0][0] = value;
    // Both forms are kept so that either can be read; 2.7 is stored as 2 here.
    v.i = static_cast<int>(value);
}
void PropertyBlock::SetInt(int id, int value) {
    Value& v = Slot(id, Kind::Int);
    v.i = value;
    v.m[0][0] = static_cast<float>(value);
}
void PropertyBlock::SetVector(int id, const glm::vec4& value) { Slot(id, Kind::Vector).m[0] = value; }
void PropertyBlock::SetMatrix(int id, const glm::mat4& value) { Slot(id, Kind::Matrix).m = value; }

void PropertyBlock::SetTexture(int id, std::shared_ptr<Texture2D> texture) {
    _version = NextVersion();
    for (auto& [k, t] : _textures)
        if (k == id) {
            // Setting null keeps the entry, so FindTexture then returns a pointer to a null
            // texture.
            t = std::move(texture);
            return;
        }
    _textures.push_back({id, std::move(texture)});
}

void PropertyBlock::SetBuffer(int id, std::shared_ptr<GraphicsBuffer> buffer) {
    _version = NextVersion();
    for (auto& [k, b] : _buffers)
        if (k == id) {
            b = std::move(buffer);
            return;
        }
    _buffers.push_back({id, std::move(buffer)});
}

// The result points into the list and may dangle once a new id is added.
const PropertyBlock::Value* PropertyBlock::Find(int id) const {
    for (const auto& [k, v] : _values)
        if (k == id) return &v;
    return nullptr;
}
const std::shared_ptr<Texture2D>* PropertyBlock::FindTexture(int id) const {
    for (const auto& [k, t] : _textures)
        if (k == id) return &t;
    return nullptr;
}
const std::shared_ptr<GraphicsBuffer>* PropertyBlock::FindBuffer(int id) const {
    for (const auto& [k, b] : _buffers)
        if (k == id) return &b;
    return nullptr;
}

} // namespace meadow
