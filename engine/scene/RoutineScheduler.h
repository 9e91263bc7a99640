#pragma once
#include <cstdint>
#include <vector>

#include "engine/scene/Routine.h"

namespace meadow {

// Owns every running routine of one scene and resumes them once per frame, after Update.
// The entry list is reused frame to frame, so a warm scheduler allocates nothing.
class RoutineScheduler {
public:
    RoutineScheduler();
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    RoutineId Start(Component* owner, Routine routine);
    void Stop(RoutineId id);
    void StopAll(const Component* owner);
    bool IsRunning(RoutineId id) const;
    int CountFor(const Component* owner) const;
    std::size_t size() const { return _live; }

    // Resumes every routine whose wait is over.
    void Tick();
    void Clear();

private:
    struct Entry {
        Routine::Handle handle;
        Component* owner;
        std::uint64_t id;
    };
    void Finish(std::size_t index);
    void Compact();

    std::vector<Entry> _entries;
    std::uint64_t _nextId = 0;
    std::size_t _live = 0;
    std::uint64_t _runningId = 0;
    bool _stopRunning = false;
    int _ticking = 0;
    bool _needsCompact = false;
};

} // namespace meadow
