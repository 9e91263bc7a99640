/*
 * Builds, blends and takes apart rotations, and parses hex colours. Sines and arc functions come
 * from the portable namespace, while glm does the products and matrix conversions. Directions are
 * normalised first, and one too short to normalise yields the identity.
 */
#include "engine/core/Math.h"

#include <cstring>

#include "engine/core/PortableMath.h"

namespace meadow {

namespace {
// glm::angleAxis with the game's own sine and cosine (see PortableMath.h).
glm::quat AngleAxisRad(float angle, glm::vec3 axis) {
    // A quaternion stores half the angle: 90 degrees about y gives w and y of about 0.707. The
    // axis must already have unit length.
    const float half = angle * 0.5f;
    return glm::quat(portable::Cos(half), axis * portable::Sin(half));
}
} // namespace

Quat Quat::Euler(float xDeg, float yDeg, float zDeg) {
    glm::quat qx = AngleAxisRad(xDeg * math::kDeg2Rad, glm::vec3(1, 0, 0));
    glm::quat qy = AngleAxisRad(yDeg * math::kDeg2Rad, glm::vec3(0, 1, 0));
    glm::quat qz = AngleAxisRad(zDeg * math::kDeg2Rad, glm::vec3(0, 0, 1));
    // The rightmost factor acts first. eulerAngles reads its matrix entries for exactly this
    // order, so the two must change together.
    return Quat(glm::normalize(qy * qx * qz));
}

Quat Quat::AngleAxis(float deg, Vec3 axis) {
    Vec3 n = axis.normalized();
    // normalized() returns an exact zero for a short axis, so comparing with 0 is enough.
    if (n.sqrMagnitude() == 0.f) return identity();
    return Quat(AngleAxisRad(deg * math::kDeg2Rad, glm::vec3(n)));
}

Quat Quat::LookRotation(Vec3 forward, Vec3 up) {
    Vec3 f = forward.normalized();
    if (f.sqrMagnitude() == 0.f) return identity();
    Vec3 r = Vec3::Cross(up, f).normalized();
    if (r.sqrMagnitude() == 0.f) {
        // Looking straight along `up`: any right vector will do, keep it stable.
        r = Vec3::Cross(std::fabs(f.x) < 0.9f ? Vec3::right() : Vec3::forward(), f);
        r = Vec3::Cross(Vec3::Cross(f, r), f).normalized();
        if (r.sqrMagnitude() == 0.f) r = Vec3::right();
    }
    Vec3 u = Vec3::Cross(f, r);
    // The columns are where the x, y and z axes end up, so they must be right, up and forward in
    // that order.
    glm::mat3 m{glm::vec3(r), glm::vec3(u), glm::vec3(f)};
    return Quat(glm::normalize(glm::quat_cast(m)));
}

Quat Quat::FromToRotation(Vec3 from, Vec3 to) {
    Vec3 a = from.normalized(), b = to.normalized();
    if (a.sqrMagnitude() == 0.f || b.sqrMagnitude() == 0.f) return identity();
    float d = Vec3::Dot(a, b);
    if (d > 1.f - 1e-6f) return identity();
    // Here both the cross product and 1 + d vanish, leaving the general formula below nothing to
    // normalise.
    if (d < -1.f + 1e-6f) {
        // Opposite directions: half a turn about any axis at right angles to `from`.
        Vec3 axis = Vec3::Cross(Vec3::right(), a);
        // `from` lies along x, so the first cross product is almost zero; up is then at right
        // angles to it.
        if (axis.sqrMagnitude() < 1e-6f) axis = Vec3::Cross(Vec3::up(), a);
        return AngleAxis(180.f, axis);
    }
    Vec3 c = Vec3::Cross(a, b);
    // The cross product has length sin(angle) and w is 1 + cos(angle), which are in the ratio of
    // the half angle's sine and cosine, so normalising finishes the job without trigonometry.
    return Quat(c.x, c.y, c.z, 1.f + d).normalized();
}

Quat Quat::SlerpUnclamped(Quat a, Quat b, float t) {
    // glm::slerp's steps, with the game's own acos and sine.
    const glm::quat x(a);
    glm::quat z(b);
    float cosTheta = glm::dot(x, z);
    if (cosTheta < 0.f) {
        z = -z;
        cosTheta = -cosTheta;
    }
    // Nearly the same rotation: glm blends linearly, with no trigonometry.
    if (cosTheta > 1.f - glm::epsilon<float>()) return Quat(glm::normalize(glm::slerp(x, glm::quat(b), t)));
    // cosTheta is below 1 and not negative here, so the sine divided by is not zero.
    const float angle = portable::Acos(cosTheta);
    return Quat(glm::normalize((portable::Sin((1.f - t) * angle) * x + portable::Sin(t * angle) * z) /
                               portable::Sin(angle)));
}
Quat Quat::Slerp(Quat a, Quat b, float t) { return SlerpUnclamped(a, b, math::Clamp01(t)); }

Quat Quat::LerpUnclamped(Quat a, Quat b, float t) {
    // q and -q are the same rotation; blending towards the nearer one avoids the long way.
    const float s = Dot(a, b) < 0.f ? -1.f : 1.f;
    const float u = 1.f - t;
    return Quat(u * a.x + s * t * b.x, u * a.y + s * t * b.y, u * a.z + s * t * b.z, u * a.w + s * t * b.w)
        .normalized();
}
Quat Quat::Lerp(Quat a, Quat b, float t) { return LerpUnclamped(a, b, math::Clamp01(t)); }

float Quat::Angle(Quat a, Quat b) {
    // Rounding can lift the dot product past 1, where Acos gives NaN. The absolute value makes q
    // and -q count as one rotation.
    float d = std::fmin(std::fabs(Dot(a.normalized(), b.normalized())), 1.f);
    return d > 1.f - 1e-6f ? 0.f : portable::Acos(d) * 2.f * math::kRad2Deg;
}

Quat Quat::RotateTowards(Quat from, Quat to, float maxDegrees) {
    float angle = Angle(from, to);
    if (angle == 0.f) return to;
    // With 90 degrees to go and maxDegrees 30, t is 1/3; the cap at 1 stops it overshooting.
    return SlerpUnclamped(from, to, std::fmin(1.f, maxDegrees / angle));
}

Quat Quat::normalized() const {
    float m = std::sqrt(x * x + y * y + z * z + w * w);
    if (m < 1e-12f) return identity();
    return {x / m, y / m, z / m, w / m};
}

Vec3 Quat::eulerAngles() const {
    // Inverse of q = qy * qx * qz: read the rotation matrix.
    glm::mat3 m = glm::mat3_cast(glm::quat(*this));
    // m[col][row]
    float sx = -m[2][1];
    // Rounding may leave the range Asin accepts.
    sx = math::Clamp(sx, -1.f, 1.f);
    float ex = portable::Asin(sx);
    float ey, ez;
    if (std::fabs(sx) < 0.9999f) {
        ey = portable::Atan2(m[2][0], m[2][2]);
        ez = portable::Atan2(m[0][1], m[1][1]);
    } else {
        // Near a pitch of +-90 degrees the entries used above shrink to zero, and yaw and roll
        // turn about the same line. The whole turn is given to yaw.
        ey = portable::Atan2(-m[0][2], m[0][0]);
        ez = 0.f;
    }
    auto wrap = [](float deg) {
        float d = std::fmod(deg, 360.f);
        if (d < 0.f) d += 360.f;
        // A tiny negative angle would otherwise read as almost 360; -30 still becomes 330.
        if (d >= 360.f - 1e-4f) d = 0.f;
        return d;
    };
    return {wrap(ex * math::kRad2Deg), wrap(ey * math::kRad2Deg), wrap(ez * math::kRad2Deg)};
}

Quat Quat::operator*(Quat o) const { return Quat(glm::quat(*this) * glm::quat(o)); }
Vec3 Quat::operator*(Vec3 v) const { return Vec3(glm::quat(*this) * glm::vec3(v)); }

bool Rgba::FromHex(const char* text, std::size_t length, Rgba& out) {
    if (length != 7 && length != 9) return false;
    if (text[0] != '#') return false;
    // Alpha stays 1 when only six digits are given.
    float c[4] = {0, 0, 0, 1};
    for (std::size_t i = 0; i < (length - 1) / 2; ++i) {
        int v = 0;
        for (int k = 0; k < 2; ++k) {
            char ch = text[1 + i * 2 + k];
            int d;
            if (ch >= '0' && ch <= '9') d = ch - '0';
            else if (ch >= 'a' && ch <= 'f') d = ch - 'a' + 10;
            else if (ch >= 'A' && ch <= 'F') d = ch - 'A' + 10;
            else return false;
            v = v * 16 + d;
        }
        // "80" gives 8 * 16 + 0 = 128, stored as about 0.502.
        c[i] = v / 255.f;
    }
    // Written only once every digit has parsed, so a failure leaves `out` as it was.
    out = {c[0], c[1], c[2], c[3]};
    return true;
}

} // namespace meadow
