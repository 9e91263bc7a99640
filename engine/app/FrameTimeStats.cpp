#include "engine/app/FrameTimeStats.h"

#include <algorithm>
#include <cmath>

namespace meadow {

namespace {
// Buckets cover 1 µs to 100 s; anything outside lands in the first or the last.
constexpr double kMinMs = 1e-3;
constexpr double kMaxMs = 1e5;
const double kLogSpan = std::log(kMaxMs / kMinMs);
} // namespace

void FrameTimeStats::Clear() {
    _buckets.fill(0);
    _count = 0;
    _max = 0.f;
}

int FrameTimeStats::BucketOf(float ms) {
    if (!(ms > kMinMs)) return 0;  // NaN and tiny times go to the first bucket
    const double t = std::log(ms / kMinMs) / kLogSpan;
    return std::clamp(static_cast<int>(t * kBuckets), 0, kBuckets - 1);
}

double FrameTimeStats::LowerEdge(int bucket) {
    return kMinMs * std::exp(kLogSpan * static_cast<double>(bucket) / kBuckets);
}

void FrameTimeStats::Add(float ms) {
    ++_buckets[static_cast<std::size_t>(BucketOf(ms))];
    ++_count;
    if (ms > _max) _max = ms;
}

double FrameTimeStats::Quantile(double q) const {
    if (_count == 0) return 0.0;
    q = std::clamp(q, 0.0, 1.0);
    // The rank of the nearest frame, as a sorted list of every time would give it.
    const auto rank = static_cast<std::uint64_t>(q * static_cast<double>(_count - 1) + 0.5);
    std::uint64_t seen = 0;
    for (int b = 0; b < kBuckets; ++b) {
        seen += _buckets[static_cast<std::size_t>(b)];
        if (seen > rank) {
            // The middle of the bucket on a log scale, never above the largest time seen.
            const double mid = std::sqrt(LowerEdge(b) * LowerEdge(b + 1));
            return std::min(mid, static_cast<double>(_max));
        }
    }
    return _max;
}

} // namespace meadow
