#include "engine/scene/RoutineScheduler.h"

#include <algorithm>
#include <new>

#include "engine/core/Log.h"
#include "engine/time/Time.h"

namespace meadow {

void Routine::promise_type::unhandled_exception() noexcept {
    try {
        std::rethrow_exception(std::current_exception());
    } catch (const std::exception& e) {
        Log::Diag(std::string("routine ended by an exception: ") + e.what());
    } catch (...) {
        Log::Diag("routine ended by an unknown exception");
    }
}

namespace {
// Frames are rounded up to a class of kFrameStep bytes; an ended frame waits on its class's
// list for the next routine of that size. A class's first slab takes about kFirstSlabBytes,
// so the few routines of one kind that a game keeps alive together share one allocation;
// after that an empty list is refilled with a slab twice the last one, so a growing number
// of live routines costs few allocations. Frames past the largest class go to the heap.
constexpr std::size_t kFrameStep = 64;
constexpr std::size_t kFrameClasses = 32;
constexpr std::size_t kFirstSlabBytes = 4096;
constexpr std::size_t kMaxSlab = 256;

struct FreeFrame {
    FreeFrame* next;
};
// Plain values with no destructor, so a frame ended during shutdown still finds its list.
thread_local FreeFrame* tFreeFrames[kFrameClasses];
thread_local std::size_t tSlab[kFrameClasses];

std::size_t FrameClass(std::size_t size) { return (size + kFrameStep - 1) / kFrameStep - 1; }
}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    const std::size_t c = FrameClass(size);
    if (c >= kFrameClasses) return ::operator new(size);
    FreeFrame*& head = tFreeFrames[c];
    if (!head) {
        const std::size_t bytes = (c + 1) * kFrameStep;
        const std::size_t first = std::max<std::size_t>(1, kFirstSlabBytes / bytes);
        const std::size_t count = tSlab[c] = tSlab[c] ? std::min(tSlab[c] * 2, kMaxSlab) : first;
        const std::size_t slabBytes = bytes * count;
        auto* slab = static_cast<unsigned char*>(::operator new(slabBytes));
        for (std::size_t i = count; i-- > 0;) head = ::new (slab + i * bytes) FreeFrame{head};
    }
    FreeFrame* f = head;
    head = f->next;
    return f;
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
    const std::size_t c = FrameClass(size);
    if (c >= kFrameClasses) {
        ::operator delete(frame, size);
        return;
    }
    tFreeFrames[c] = ::new (frame) FreeFrame{tFreeFrames[c]};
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
        Routine::Handle h = _entries[i].handle;
        if (!h) continue;
        auto& p = h.promise();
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
    for (Entry& e : _entries)
        if (e.handle) e.handle.destroy();
    _entries.clear();
    _live = 0;
}

} // namespace meadow
