#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>

#include "engine/core/BlockPool.h"
#include "engine/scene/Ref.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"

namespace meadow {

class SequenceNode;

// The state of one tween inside the manager: timing, loops, ease, callbacks and the link to
// its target. Subclasses say what a point of progress means (a value, a jump, a shake, a
// timeline). Time is kept in double so endless loops stay smooth after hours of play.
class TweenNode {
public:
    TweenNode() = default;
    virtual ~TweenNode();
    TweenNode(const TweenNode&) = delete;
    TweenNode& operator=(const TweenNode&) = delete;

    // Every kind of node lives on the block pool, so a tween made for every shearing or
    // reward allocates nothing once one of its size has ended before (callbacks whose
    // captures are larger than a std::function keeps inline still take their own block).
    static void* operator new(std::size_t size) { return blockpool::Allocate(size); }
    static void operator delete(void* node, std::size_t size) noexcept { blockpool::Release(node, size); }

    // --- Settings --------------------------------------------------------------------
    float delay = 0.f;
    float duration = 0.f;
    int loops = 1;  // -1: for ever
    LoopType loopType = LoopType::Restart;
    Ease ease = Ease::OutQuad;
    bool snapping = false;
    bool relative = false;
    bool ignoreTimeScale = false;
    std::function<void()> onUpdate;
    std::function<void()> onComplete;

    void SetTarget(const Object* target);
    LifeToken* target() const { return _target; }
    bool TargetAlive() const { return !_target || _target->alive; }

    // --- Identity --------------------------------------------------------------------
    std::uint32_t slot = 0;
    SequenceNode* parent = nullptr;
    virtual SequenceNode* AsSequence() { return nullptr; }

    // --- State -----------------------------------------------------------------------
    bool started = false;
    bool killed = false;
    bool finished = false;      // played to its end at the top level
    bool completeFired = false; // completion ran in this pass of the parent (or ever, at the top)
    double delayElapsed = 0.0;
    double elapsed = kNotDriven;

    static constexpr double kNotDriven = -1.0;
    static constexpr double kForever = std::numeric_limits<double>::infinity();

    double FullDuration() const {
        if (duration <= 0.f) return 0.0;  // a zero-length tween cannot loop
        if (loops < 0) return kForever;
        return static_cast<double>(duration) * (loops > 1 ? loops : 1);
    }
    bool live() const { return !killed && !finished; }
    // May the timing still change (not running yet, not laid out in a sequence)?
    bool timingOpen() const { return !started && !parent; }

    // Top level: one frame of `dt` seconds. False once the tween is done or dead.
    bool Advance(double dt);
    // Reads the start values.
    void Begin();
    // Moves to `t` seconds past the start (delay excluded, clamped to the full length),
    // applies the value there, then runs the update and, at the end, completion callbacks.
    virtual void Goto(double t);
    // Back to the start value without callbacks (a restarting parent loop).
    virtual void Rewind();
    // A new pass of the parent's timeline: completion may run again.
    virtual void ResetPass() { completeFired = false; }
    // Jumps to the end (the end of the current loop when looping for ever) and completes.
    void Complete();

protected:
    virtual void OnBegin() {}
    // Sets the value for eased progress e (0 start, 1 end; may overshoot).
    virtual void Apply(float e) { (void)e; }
    // Loop index and time inside it for `t`. Remembers the loop it found, since the next
    // call is nearly always in the same one.
    void Split(double t, long long& loop, double& local);
    float EasedProgress(long long loop, double local) const;
    void RunCallbacks(double t);

private:
    LifeToken* _target = nullptr;
    long long _lastLoop = 0;
    double _lastLoopStart = 0.0;
};

} // namespace meadow
