/*
 * Supplies the small value types that geometry, colour and layer code pass around, with the scalar
 * helpers they share. Vectors and quaternions convert implicitly to and from their glm
 * counterparts, so glm can do the work in the middle of an expression. Equality on vectors,
 * quaternions and colours allows a tolerance, while layer sets compare exactly. Blends named
 * Unclamped extrapolate when t leaves 0..1, and the plain ones clamp it first.
 */
#pragma once
#include <cmath>
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/PortableMath.h"

namespace meadow {

namespace math {
inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;
// Below this length a vector has no direction: normalising it gives zero.
inline constexpr float kNormalizeEpsilon = 0.00001f;
// Two vectors are equal when the squared length of their difference is below this.
inline constexpr float kEqualSqrEpsilon = 1e-10f;

// NaN fails both comparisons and comes back unchanged.
inline float Clamp01(float v) { return v < 0.f ? 0.f : (v > 1.f ? 1.f : v); }
// Expects lo <= hi; if they are swapped the result is one of the two bounds, whatever v is.
inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
// Lerp(10, 20, 1.5) stops at 20, where LerpUnclamped goes on to 25.
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// Returns the target itself once it is within reach, so repeated steps settle instead of swinging
// around it: from 9.8 towards 10 by 0.5 gives exactly 10. A negative maxDelta moves away from the
// target.
inline float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}
// The tolerance is absolute, not scaled to the values. Near 100, neighbouring floats are already
// about 7.6e-6 apart, so the default eps then accepts only identical numbers.
inline bool Approximately(float a, float b, float eps = 1e-6f) { return std::fabs(a - b) <= eps; }
} // namespace math

struct Vec2 {
    float x = 0.f, y = 0.f;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    // Left implicit, like the conversion below, so glm results can be assigned or returned
    // directly.
    Vec2(const glm::vec2& v) : x(v.x), y(v.y) {}
    operator glm::vec2() const { return {x, y}; }

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    // A zero divisor is not checked and gives infinities or NaN; normalized() tests the length
    // before it divides.
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
    Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
    Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
    Vec2& operator/=(float s) { x /= s; y /= s; return *this; }
    // Equal when the squared distance is below 1e-10, not bit for bit.
    bool operator==(Vec2 o) const { return (*this - o).sqrMagnitude() < math::kEqualSqrEpsilon; }
    bool operator!=(Vec2 o) const { return !(*this == o); }

    constexpr float sqrMagnitude() const { return x * x + y * y; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    // A vector too short to have a direction gives exact zero rather than a huge or NaN result, so
    // callers can test for that zero.
    Vec2 normalized() const {
        float m = magnitude();
        return m > math::kNormalizeEpsilon ? *this / m : Vec2{};
    }
    void Normalize() { *this = normalized(); }

    static constexpr float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vec2 a, Vec2 b) { return (a - b).magnitude(); }
    static Vec2 Lerp(Vec2 a, Vec2 b, float t) { t = math::Clamp01(t); return a + (b - a) * t; }
    // Comparing squares saves a square root for vectors already short enough. (3, 4) limited to
    // 2.5 has 25 > 6.25 and becomes (1.5, 2). maxLength must not be negative, since squaring hides
    // its sign.
    static Vec2 ClampMagnitude(Vec2 v, float maxLength) {
        float sq = v.sqrMagnitude();
        return sq > maxLength * maxLength ? v.normalized() * maxLength : v;
    }
    static constexpr Vec2 zero() { return {0.f, 0.f}; }
    static constexpr Vec2 one() { return {1.f, 1.f}; }
    static constexpr Vec2 up() { return {0.f, 1.f}; }
    static constexpr Vec2 right() { return {1.f, 0.f}; }
};
inline constexpr Vec2 operator*(float s, Vec2 v) { return v * s; }

struct Vec3 {
    float x = 0.f, y = 0.f, z = 0.f;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    Vec3(const glm::vec3& v) : x(v.x), y(v.y), z(v.z) {}
    operator glm::vec3() const { return {x, y, z}; }

    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vec3& operator-=(Vec3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    Vec3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
    // Points closer than about 1e-5 count as equal. Such equality does not chain: a == b and b ==
    // c can hold while a == c fails, so it does not suit hashing or sorting.
    bool operator==(Vec3 o) const { return (*this - o).sqrMagnitude() < math::kEqualSqrEpsilon; }
    bool operator!=(Vec3 o) const { return !(*this == o); }
    // Any index other than 0 or 1 reads z; there is no range check.
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }

    constexpr float sqrMagnitude() const { return x * x + y * y + z * z; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    Vec3 normalized() const {
        float m = magnitude();
        return m > math::kNormalizeEpsilon ? *this / m : Vec3{};
    }
    void Normalize() { *this = normalized(); }

    static constexpr float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // The order of the arguments sets the sign: Cross(right(), up()) is forward(), and swapping
    // them gives back().
    static constexpr Vec3 Cross(Vec3 a, Vec3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    // Multiplies component by component, which operator* does not offer for two vectors.
    static constexpr Vec3 Scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static float Distance(Vec3 a, Vec3 b) { return (a - b).magnitude(); }
    static Vec3 Lerp(Vec3 a, Vec3 b, float t) { t = math::Clamp01(t); return a + (b - a) * t; }
    static Vec3 LerpUnclamped(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
    static Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDelta) {
        Vec3 d = target - current;
        float m = d.magnitude();
        // The separate zero test matters when maxDelta is negative: the first comparison then
        // fails even at the target, and d / m would be 0 / 0.
        if (m <= maxDelta || m == 0.f) return target;
        // From the origin towards (3, 4, 0) by 2.5, the direction (0.6, 0.8, 0) gives (1.5, 2, 0).
        return current + d / m * maxDelta;
    }
    // As with Vec2, maxLength must be zero or more.
    static Vec3 ClampMagnitude(Vec3 v, float maxLength) {
        float sq = v.sqrMagnitude();
        return sq > maxLength * maxLength ? v.normalized() * maxLength : v;
    }
    // Unsigned angle in degrees.
    static float Angle(Vec3 a, Vec3 b) {
        // One root of the product gives both lengths multiplied together, so neither vector has to
        // be normalised first.
        float d = std::sqrt(a.sqrMagnitude() * b.sqrMagnitude());
        if (d < 1e-15f) return 0.f;
        // Rounding can push the cosine slightly past 1 for parallel vectors, and Acos answers NaN
        // there.
        return portable::Acos(math::Clamp(Dot(a, b) / d, -1.f, 1.f)) * math::kRad2Deg;
    }
    // Dividing by the squared length lets the normal have any length. For v = (1, 2, 3) and normal
    // (0, 2, 0) the factor is 4 / 4 = 1, leaving (1, 0, 3). A normal near zero defines no plane,
    // so v is returned whole.
    static Vec3 ProjectOnPlane(Vec3 v, Vec3 normal) {
        float sq = normal.sqrMagnitude();
        if (sq < 1e-15f) return v;
        return v - normal * (Dot(v, normal) / sq);
    }
    // Works on each axis separately, so the result may be a corner that is neither input. fmin
    // passes over a NaN when the other value is a number.
    static Vec3 Min(Vec3 a, Vec3 b) { return {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)}; }
    static Vec3 Max(Vec3 a, Vec3 b) { return {std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z)}; }

    static constexpr Vec3 zero() { return {0.f, 0.f, 0.f}; }
    static constexpr Vec3 one() { return {1.f, 1.f, 1.f}; }
    static constexpr Vec3 up() { return {0.f, 1.f, 0.f}; }
    static constexpr Vec3 down() { return {0.f, -1.f, 0.f}; }
    // Forward is +z with +y up and +x right; LookRotation builds its matrix on these axes.
    static constexpr Vec3 forward() { return {0.f, 0.f, 1.f}; }
    static constexpr Vec3 back() { return {0.f, 0.f, -1.f}; }
    static constexpr Vec3 right() { return {1.f, 0.f, 0.f}; }
    static constexpr Vec3 left() { return {-1.f, 0.f, 0.f}; }
};
inline constexpr Vec3 operator*(float s, Vec3 v) { return v * s; }

// Unit quaternion. Euler angles are in degrees and apply z, then x, then y (roll, pitch,
// yaw), which is what a level designer expects when typing "face 90 degrees right".
struct Quat {
    // w starts at 1, so a default Quat is the identity. All zeros would not be a rotation.
    float x = 0.f, y = 0.f, z = 0.f, w = 1.f;
    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    Quat(const glm::quat& q) : x(q.x), y(q.y), z(q.z), w(q.w) {}
    // glm's constructor takes w first, while the one above takes it last. All four are floats, so
    // a mix-up would still compile.
    operator glm::quat() const { return glm::quat(w, x, y, z); }

    static constexpr Quat identity() { return {}; }
    static Quat Euler(float xDeg, float yDeg, float zDeg);
    static Quat Euler(Vec3 deg) { return Euler(deg.x, deg.y, deg.z); }
    // The axis may have any length; one too short to normalise gives the identity.
    static Quat AngleAxis(float deg, Vec3 axis);
    // Rotation whose forward (+z) is `forward` and whose up is as close to `up` as possible.
    // A zero forward gives identity.
    static Quat LookRotation(Vec3 forward, Vec3 up = Vec3::up());
    // Takes the shortest turn between the two directions, whatever their lengths. Nearly parallel
    // ones give the identity, and opposite ones a half turn.
    static Quat FromToRotation(Vec3 from, Vec3 to);
    static Quat Slerp(Quat a, Quat b, float t);
    // Component-wise blend the short way round, normalised: cheaper than Slerp, and what
    // per-frame easing towards a moving target wants. t is clamped to 0..1.
    static Quat Lerp(Quat a, Quat b, float t);
    static Quat LerpUnclamped(Quat a, Quat b, float t);
    static Quat SlerpUnclamped(Quat a, Quat b, float t);
    // Lands on `to` when it is no more than maxDegrees away, and otherwise goes that far along the
    // shorter arc.
    static Quat RotateTowards(Quat from, Quat to, float maxDegrees);
    // This is the conjugate, which equals the inverse only for unit length; normalise first if q
    // may have drifted.
    static Quat Inverse(Quat q) { return {-q.x, -q.y, -q.z, q.w}; }
    // For unit quaternions this is the cosine of half the angle between them, negative when the
    // two have opposite signs for nearby rotations.
    static float Dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    // Angle in degrees between two rotations.
    static float Angle(Quat a, Quat b);

    Quat normalized() const;
    // Degrees in [0, 360), the inverse of Euler.
    Vec3 eulerAngles() const;

    // The right-hand rotation acts first: (a * b) * v equals a * (b * v).
    Quat operator*(Quat o) const;
    Vec3 operator*(Vec3 v) const;
    // Same rotation (q and -q included), within float tolerance.
    bool operator==(Quat o) const { return std::fabs(Dot(*this, o)) > 1.f - 1e-6f; }
    bool operator!=(Quat o) const { return !(*this == o); }
};

struct Rgba {
    // Channels are not clamped, so sums and products may leave 0..1. Alpha starts opaque.
    float r = 0.f, g = 0.f, b = 0.f, a = 1.f;
    constexpr Rgba() = default;
    constexpr Rgba(float r_, float g_, float b_, float a_ = 1.f) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr Rgba operator*(Rgba o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    // Alpha is scaled too: halving opaque white gives 0.5 in all four channels.
    constexpr Rgba operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    constexpr Rgba operator+(Rgba o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    constexpr Rgba operator-(Rgba o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
    // The tolerance is far below one 8-bit step, about 0.0039, so two different hex colours do not
    // compare equal.
    bool operator==(const Rgba& o) const {
        return std::fabs(r - o.r) < 1e-5f && std::fabs(g - o.g) < 1e-5f && std::fabs(b - o.b) < 1e-5f &&
               std::fabs(a - o.a) < 1e-5f;
    }
    static Rgba Lerp(Rgba a, Rgba b, float t) { t = math::Clamp01(t); return a + (b - a) * t; }
    // "#rrggbb" or "#rrggbbaa"; false when the text is not such a colour.
    static bool FromHex(const char* text, std::size_t length, Rgba& out);

    static constexpr Rgba white() { return {1, 1, 1, 1}; }
    static constexpr Rgba black() { return {0, 0, 0, 1}; }
    // Differs from a default Rgba, which is opaque black.
    static constexpr Rgba clear() { return {0, 0, 0, 0}; }
    static constexpr Rgba red() { return {1, 0, 0, 1}; }
    static constexpr Rgba green() { return {0, 1, 0, 1}; }
    static constexpr Rgba blue() { return {0, 0, 1, 1}; }
};

// Axis-aligned box: centre and extents (half sizes).
struct Aabb {
    Vec3 center;
    Vec3 extents;
    constexpr Aabb() = default;
    constexpr Aabb(Vec3 c, Vec3 e) : center(c), extents(e) {}
    // Needs mn <= mx on each axis; otherwise an extent turns negative and Contains rejects every
    // point. Corners (0, 0, 0) and (4, 2, 2) give centre (2, 1, 1) and extents (2, 1, 1).
    static Aabb FromMinMax(Vec3 mn, Vec3 mx) { return {(mn + mx) * 0.5f, (mx - mn) * 0.5f}; }
    Vec3 min() const { return center - extents; }
    Vec3 max() const { return center + extents; }
    Vec3 size() const { return extents * 2.f; }
    // Points on the faces count as inside.
    bool Contains(Vec3 p) const {
        Vec3 a = min(), b = max();
        return p.x >= a.x && p.x <= b.x && p.y >= a.y && p.y <= b.y && p.z >= a.z && p.z <= b.z;
    }
    // Boxes overlap only if their ranges meet on all three axes; merely touching is enough.
    bool Intersects(const Aabb& o) const {
        Vec3 a = min(), b = max(), c = o.min(), d = o.max();
        return a.x <= d.x && b.x >= c.x && a.y <= d.y && b.y >= c.y && a.z <= d.z && b.z >= c.z;
    }
    // A default box is a single point at the origin, so growing one keeps the origin inside. Start
    // from the first real point to get a tight fit.
    void Encapsulate(Vec3 p) { *this = FromMinMax(Vec3::Min(min(), p), Vec3::Max(max(), p)); }
    // Two opposite corners suffice, because they hold the smallest and largest value on each axis.
    void Encapsulate(const Aabb& o) { Encapsulate(o.min()); Encapsulate(o.max()); }
};

// A set of up to 32 physics layers, by index.
struct LayerSet {
    // Bit n stands for layer n.
    std::uint32_t bits = 0;
    constexpr LayerSet() = default;
    // Explicit, so a layer index cannot slip in as a mask; Of turns an index into a set.
    constexpr explicit LayerSet(std::uint32_t b) : bits(b) {}
    static constexpr LayerSet All() { return LayerSet(0xffffffffu); }
    static constexpr LayerSet None() { return LayerSet(0u); }
    // Shifting by a negative count or by 32 is undefined, so the range is tested first and a bad
    // index gives the empty set. Of(3) has bits 8.
    static constexpr LayerSet Of(int layer) { return layer >= 0 && layer < 32 ? LayerSet(1u << layer) : LayerSet(); }
    // The range test guards the shift here as well: bits 8 moved down by 3 leaves 1, so layer 3 is
    // in the set.
    constexpr bool Contains(int layer) const { return layer >= 0 && layer < 32 && (bits >> layer) & 1u; }
    constexpr LayerSet operator|(LayerSet o) const { return LayerSet(bits | o.bits); }
    constexpr LayerSet operator&(LayerSet o) const { return LayerSet(bits & o.bits); }
    // Flips all 32 bits, so ~Of(3) means every layer except 3.
    constexpr LayerSet operator~() const { return LayerSet(~bits); }
    constexpr bool operator==(const LayerSet&) const = default;
    constexpr bool empty() const { return bits == 0; }
};

} // namespace meadow
