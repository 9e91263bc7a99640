/*
 * Runs coroutines for components: Start takes over the handle and runs the first step, the
 * awaiters write into the promise when to wake, and Tick resumes whatever is due. A finished
 * routine has its frame destroyed at once, but its entry is only emptied while _ticking is above
 * 0, because loops up the call stack hold indexes into _entries; Compact erases the empty ones
 * later. _runningId and _stopRunning let a routine stop itself: the request is noted and carried
 * out after resume returns.
 */
#include "engine/scene/RoutineScheduler.h"

#include <algorithm>
#include <new>

#include "engine/core/BlockPool.h"
#include "engine/core/Log.h"
#include "engine/time/Time.h"

namespace meadow {

void Routine::promise_type::unhandled_exception() noexcept {
    // Returning normally lets the coroutine reach its final suspension, so done() turns true and
    // the scheduler removes it like any finished routine.
    try {
        std::rethrow_exception(std::current_exception());
    } catch (const std::exception& e) {
        Log::Diag(std::string("routine ended by an exception: ") + e.what());
    } catch (...) {
        Log::Diag("routine ended by an unknown exception");
    }
}

void* Routine::promise_type::operator new(std::size_t size) { return blockpool::Allocate(size); }

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
    blockpool::Release(frame, size);
}

void Wait::await_suspend(Routine::Handle h) const noexcept {
    auto& p = h.promise();
    p.realtime = false;
    p.wakeAt = Time::timeAsDouble() + seconds;
    p.suspendedFrame = Time::frameCount();
}

void WaitRealtime::await_suspend(Routine::Handle h) const noexcept {
    auto& p = h.promise();
    p.realtime = true;
    p.wakeAt = Time::unscaledTimeAsDouble() + seconds;
    p.suspendedFrame = Time::frameCount();
}

void NextFrame::await_suspend(Routine::Handle h) const noexcept {
    auto& p = h.promise();
    p.realtime = false;
    // A wake time of 0 has already passed, so only the frame number holds the routine back.
    p.wakeAt = 0.0;
    p.suspendedFrame = Time::frameCount();
}

RoutineScheduler::RoutineScheduler() { _entries.reserve(64); }
RoutineScheduler::~RoutineScheduler() { Clear(); }

RoutineId RoutineScheduler::Start(Component* owner, Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h) return {};
    h.promise().scheduler = this;
    std::uint64_t id = ++_nextId;
    _entries.push_back({h, owner, id});
    ++_live;
    std::size_t index = _entries.size() - 1;

    // The first step runs now, inside the start call. Nothing is erased meanwhile, so
    // `index` keeps naming this entry even if the step starts or stops other routines.
    std::uint64_t outerRunning = _runningId;
    bool outerStop = _stopRunning;
    _runningId = id;
    _stopRunning = false;
    ++_ticking;
    h.resume();
    --_ticking;
    bool stopped = _stopRunning;
    _runningId = outerRunning;
    _stopRunning = outerStop;
    bool done = h.done();
    if (stopped || done) Finish(index);
    if (_ticking == 0) Compact();
    // A routine that ended within its first step still gets its id, for which IsRunning is false;
    // one that was stopped during that step gets none.
    return stopped ? RoutineId{} : RoutineId{id};
}

void RoutineScheduler::Finish(std::size_t index) {
    Entry& e = _entries[index];
    if (!e.handle) return;
    e.handle.destroy();
    e.handle = {};
    e.owner = nullptr;
    --_live;
    _needsCompact = true;
    if (_ticking == 0) Compact();
}

void RoutineScheduler::Compact() {
    if (!_needsCompact) return;
    std::erase_if(_entries, [](const Entry& e) { return !e.handle; });
    _needsCompact = false;
}

void RoutineScheduler::Stop(RoutineId id) {
    if (!id) return;
    if (id.value == _runningId) {
        // A routine cannot be destroyed while it runs; it ends at its next suspension.
        _stopRunning = true;
        return;
    }
    for (std::size_t i = 0; i < _entries.size(); ++i)
        if (_entries[i].id == id.value && _entries[i].handle) {
            Finish(i);
            return;
        }
}

void RoutineScheduler::StopAll(const Component* owner) {
    // Raising _ticking holds back the erase in Finish. Otherwise finishing entry 0 would move
    // entry 1 into its place and the loop would step over it.
    ++_ticking;
    for (std::size_t i = 0; i < _entries.size(); ++i) {
        Entry& e = _entries[i];
        if (!e.handle || e.owner != owner) continue;
        if (e.id == _runningId)
            _stopRunning = true;
        else
            Finish(i);
    }
    --_ticking;
    if (_ticking == 0) Compact();
}

bool RoutineScheduler::IsRunning(RoutineId id) const {
    for (const Entry& e : _entries)
        if (e.id == id.value && e.handle) return true;
    return false;
}

int RoutineScheduler::CountFor(const Component* owner) const {
    int n = 0;
    for (const Entry& e : _entries) n += (e.handle && e.owner == owner);
    return n;
}

void RoutineScheduler::Tick() {
    const std::int64_t frame = Time::frameCount();
    const double now = Time::timeAsDouble();
    const double realNow = Time::unscaledTimeAsDouble();
    // Waits are compared with a little slack so that summing frame times in floating point
    // does not push a 0.2 s wait one frame late.
    constexpr double kSlack = 1e-6;
    ++_ticking;
    const std::size_t count = _entries.size();
    for (std::size_t i = 0; i < count; ++i) {
        // The handle is copied because a resumed routine may start others and make _entries
        // reallocate.
        Routine::Handle h = _entries[i].handle;
        if (!h) continue;
        auto& p = h.promise();
        // A routine that suspended earlier in this frame waits for the next: NextFrame awaited in
        // frame 10 is passed over at 10 and resumed at 11.
        if (p.suspendedFrame >= frame) continue;
        if (p.wakeAt > (p.realtime ? realNow : now) + kSlack) continue;
        std::uint64_t id = _entries[i].id;
        _runningId = id;
        _stopRunning = false;
        h.resume();
        _runningId = 0;
        // Index i still names this entry: nothing is erased while ticking.
        if (_stopRunning || h.done()) Finish(i);
        _stopRunning = false;
    }
    --_ticking;
    Compact();
}

void RoutineScheduler::Clear() {
    // Destroying needs a suspended coroutine, so Clear must not be called from within a routine's
    // step.
    for (Entry& e : _entries)
        if (e.handle) e.handle.destroy();
    _entries.clear();
    _live = 0;
}

} // namespace meadow
