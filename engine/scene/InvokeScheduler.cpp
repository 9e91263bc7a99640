/*
 * Keeps one list of pending calls and fires those whose time has come by handing an operation
 * index to the owning component. Tick handles the timed entries and TickEndOfFrame the others,
 * each passing over the other's kind. Cancelling nulls an entry's owner, and while a tick runs the
 * entry stays in place until the loop is over, so indexes hold.
 */
#include "engine/scene/InvokeScheduler.h"

#include <algorithm>

#include "engine/scene/Component.h"
#include "engine/time/Time.h"

namespace meadow {

void InvokeScheduler::Schedule(Component* owner, int operation, double delay, double rate) {
    if (delay < 0.0) delay = 0.0;
    _entries.push_back({owner, operation, Time::timeAsDouble() + delay, rate, ++_order, false});
}

void InvokeScheduler::ScheduleAtEndOfFrame(Component* owner, int operation) {
    _entries.push_back({owner, operation, 0.0, -1.0, ++_order, true});
    ++_endOfFrameAsked;
}

void InvokeScheduler::Cancel(const Component* owner, int operation) {
    for (Entry& e : _entries)
        if (e.owner == owner && (operation < 0 || e.operation == operation)) e.owner = nullptr;
    if (_ticking == 0) std::erase_if(_entries, [](const Entry& e) { return !e.owner; });
}

bool InvokeScheduler::IsPending(const Component* owner, int operation) const {
    for (const Entry& e : _entries)
        if (e.owner == owner && (operation < 0 || e.operation == operation)) return true;
    return false;
}

void InvokeScheduler::Tick() {
    constexpr double kSlack = 1e-6;
    const double now = Time::timeAsDouble();
    ++_ticking;
    // Calls scheduled while firing wait for the next frame.
    const std::size_t count = _entries.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Entries are reached by index, since a fired call may schedule another and make the
        // vector reallocate.
        if (!_entries[i].owner || _entries[i].atEndOfFrame || _entries[i].due > now + kSlack) continue;
        Component* owner = _entries[i].owner;
        int op = _entries[i].operation;
        // The next due time counts from the last due time, not from now, so late frames add no
        // drift: due 1.0 at rate 0.5, fired at 1.02, is next due at 1.5.
        if (_entries[i].rate > 0.0)
            _entries[i].due += _entries[i].rate;
        else
            _entries[i].owner = nullptr;
        owner->CallInvokable(op);
    }
    --_ticking;
    std::erase_if(_entries, [](const Entry& e) { return !e.owner; });
}

void InvokeScheduler::TickEndOfFrame() {
    if (_endOfFrameAsked == 0) return;
    _endOfFrameAsked = 0;
    ++_ticking;
    const std::size_t count = _entries.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (!_entries[i].owner || !_entries[i].atEndOfFrame) continue;
        Component* owner = _entries[i].owner;
        const int op = _entries[i].operation;
        // Cleared before the call, so inside it this entry no longer counts for IsPending.
        _entries[i].owner = nullptr;
        owner->CallInvokable(op);
    }
    --_ticking;
    std::erase_if(_entries, [](const Entry& e) { return !e.owner; });
}

} // namespace meadow
