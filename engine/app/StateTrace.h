#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace meadow {

class Scene;

// A per-frame fingerprint of the simulation, for finding the first frame at which two builds
// of the same deterministic run (the desktop's and the browser's, say) part. Switched on by the
// environment, so it costs nothing otherwise:
//   MEADOW_TRACE=1              one line a frame: frame, game time, the generator's next draw,
//                               and a digest of every active object's place and turn
//   MEADOW_TRACE_OBJECTS=a-b    also every active object's place, for frames a to b
// The lines go to standard output ("trace ..." and "trace-object ...").
class StateTrace {
public:
    // Reads the environment; false when tracing is off.
    bool Configure();
    bool enabled() const { return _enabled; }
    void Frame(long long frame, double gameSeconds, const Scene& scene);

    // FNV-1a over the bits of the values, in the order given.
    static std::uint64_t Mix(std::uint64_t hash, const void* data, std::size_t size);

private:
    bool _enabled = false;
    long long _objectsFrom = -1, _objectsTo = -1;
};

} // namespace meadow
