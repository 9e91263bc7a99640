#pragma once
#include <cstddef>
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
    // Called after this frame's rendering, before its destruction; see TickEndOfFrame.
    void ScheduleAtEndOfFrame(Component* owner, int operation);
    void Cancel(const Component* owner, int operation = -1);
    bool IsPending(const Component* owner, int operation = -1) const;
    void Tick();
    // Fires the calls asked for at the end of the frame; those asked for meanwhile wait for
    // the end of the next one.
    void TickEndOfFrame();
    void Clear() { _entries.clear(); }

private:
    struct Entry {
        Component* owner;
        int operation;
        double due;
        double rate;  // below 0: fires once
        std::uint64_t order;
        bool atEndOfFrame;
    };
    std::vector<Entry> _entries;
    std::uint64_t _order = 0;
    std::size_t _endOfFrameAsked = 0;  // since the last end of frame, cancelled ones included
    int _ticking = 0;
};

} // namespace meadow
