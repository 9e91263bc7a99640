/*
 * Prints a fingerprint of the scene for each traced frame, so two runs can be compared line by
 * line. Configure has to run first, because Frame returns at once until the environment has
 * switched tracing on. Frame then starts a fresh Walk, which goes down the scene tree depth first
 * and chains each active object's name and pose into one hash through Mix, printing single objects
 * on the way when the frame lies in the asked range.
 */
#include "engine/app/StateTrace.h"

#include <stdlib.h>

#include <cinttypes>
#include <cstring>

#include "engine/core/Random.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"

namespace meadow {

namespace {
constexpr std::uint64_t kFnvBasis = 1469598103934665603ull;

std::uint32_t Bits(float f) {
    std::uint32_t u = 0;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

struct Walk {
    std::uint64_t hash = kFnvBasis;
    int objects = 0;
    bool print = false;
    long long frame = 0;

    void Visit(const Transform& t, const std::string& path) {
        const GameObject& go = t.gameObject();
        // Leaving before the loop over the children drops the whole branch from the hash, the
        // count and the printout.
        if (!go.activeInHierarchy()) return;
        const Vec3 p = t.position();
        const Quat q = t.rotation();
        const std::uint32_t bits[7] = {Bits(p.x), Bits(p.y), Bits(p.z), Bits(q.x), Bits(q.y), Bits(q.z), Bits(q.w)};
        // Each Mix continues from the last result, so the same objects visited in another order
        // give another hash.
        hash = StateTrace::Mix(hash, go.name.data(), go.name.size());
        hash = StateTrace::Mix(hash, bits, sizeof bits);
        ++objects;
        const std::string here = path.empty() ? go.name : path + "/" + go.name;
        if (print)
            std::printf("trace-object %lld %s %08" PRIx32 " %08" PRIx32 " %08" PRIx32 " %08" PRIx32 " %08" PRIx32
                        " %08" PRIx32 " %08" PRIx32 " %.9g %.9g %.9g\n",
                        frame, here.c_str(), bits[0], bits[1], bits[2], bits[3], bits[4], bits[5], bits[6], p.x, p.y,
                        p.z);
        for (const Transform* child : t.children()) Visit(*child, here);
    }
};
} // namespace

std::uint64_t StateTrace::Mix(std::uint64_t hash, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

bool StateTrace::Configure() {
    const char* on = getenv("MEADOW_TRACE");
    _enabled = on && *on && std::strcmp(on, "0") != 0;
    if (const char* range = getenv("MEADOW_TRACE_OBJECTS"); range && *range) {
        long long a = -1, b = -1;
        // Both ends count as inside. A good range switches tracing on even when MEADOW_TRACE is
        // unset or 0, while one such as 810-800 is refused and leaves that switch as it was.
        if (std::sscanf(range, "%lld-%lld", &a, &b) == 2 && a <= b) {
            _objectsFrom = a;
            _objectsTo = b;
            _enabled = true;
        } else {
            std::fprintf(stderr, "meadow: MEADOW_TRACE_OBJECTS: '%s' is not a frame range like 800-810\n", range);
        }
    }
    return _enabled;
}

void StateTrace::Frame(long long frame, double gameSeconds, const Scene& scene) {
    if (!_enabled) return;
    // The generator's next draw, taken from a copy so the run itself is untouched.
    std::mt19937_64 probe = Random::engine();
    Walk walk;
    walk.frame = frame;
    walk.print = frame >= _objectsFrom && frame <= _objectsTo;
    for (const GameObject* root : scene.roots()) walk.Visit(root->transform(), "");
    std::printf("trace %lld %.9f %016" PRIx64 " %d %016" PRIx64 "\n", frame, gameSeconds,
                static_cast<std::uint64_t>(probe()), walk.objects, walk.hash);
}

} // namespace meadow
