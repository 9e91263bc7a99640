#pragma once
#include <chrono>
#include <random>
#include <utility>
#include <vector>

#include "engine/core/Math.h"

namespace meadow {

class Mesh;
struct MeshData;

class Extensions {
public:
    // Linear map from [from1, to1] onto [from2, to2]; values outside stay outside.
    static float Remap(float value, float from1, float to1, float from2, float to2) {
        return from2 + (value - from1) / (to1 - from1) * (to2 - from2);
    }
    // a + (b - a) * t with t clamped to [0, 1].
    static float Lerp(float a, float b, float t) { return math::Lerp(a, b, t); }
    // An area of x by y metres in square yards.
    static float ToYards(Vec2 value) { return value.x * value.y * 1.196f; }

    // Replaces a mesh's content with a record's lists, as points (defined beside MeshData).
    static void ApplyMeshData(Mesh& mesh, const MeshData& data);

    // Fisher-Yates from the end, with its own clock-seeded generator.
    template <class T>
    static void Shuffle(std::vector<T>& list) {
        std::mt19937 rng(static_cast<std::mt19937::result_type>(
            std::chrono::high_resolution_clock::now().time_since_epoch().count()));
        std::size_t n = list.size();
        while (n > 1) {
            std::uniform_int_distribution<std::size_t> pick(0, n - 1);
            std::size_t k = pick(rng);
            --n;
            std::swap(list[k], list[n]);
        }
    }
};

} // namespace meadow
