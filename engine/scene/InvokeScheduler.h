#pragma once
#include <cstdint>
#include <vector>

namespace meadow {

class Component;

// Pending timed calls of one scene: a component's registered operation, called by index
// after a delay or repeatedly. Fired once per frame, after Update and the routines, in
// scaled time.
class InvokeScheduler {
public:
    void Schedule(Component* owner, int operation, double delay, double rate);
    void Cancel(const Component* owner, int operation = -1);
    bool IsPending(const Component* owner, int operation = -1) const;
    void Tick();
    void Clear() { _entries.clear(); }

private:
    struct Entry {
        Component* owner;
        int operation;
        double due;
        double rate;  // below 0: fires once
        std::uint64_t order;
    };
    std::vector<Entry> _entries;
    std::uint64_t _order = 0;
    int _ticking = 0;
};

} // namespace meadow
