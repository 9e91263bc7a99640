#pragma once
#include <array>
#include <cstdint>

namespace meadow {

// Frame times for the run report, in a fixed log-scale histogram: a session of any length
// keeps the same few kilobytes and a frame never allocates. Quantiles are read to within
// about 1 % (the width of a bucket); the largest time is kept exactly.
class FrameTimeStats {
public:
    void Clear();
    void Add(float ms);

    std::uint64_t count() const { return _count; }
    float max() const { return _max; }
    // The time below which a share q (0 to 1) of the frames fell; 0 with no frames.
    double Quantile(double q) const;

private:
    static constexpr int kBuckets = 2048;
    static int BucketOf(float ms);
    static double LowerEdge(int bucket);

    std::array<std::uint32_t, kBuckets> _buckets{};
    std::uint64_t _count = 0;
    float _max = 0.f;
};

} // namespace meadow
