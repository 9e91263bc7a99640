/*
 * Turns elapsed seconds into a loop index, an eased progress and finally a value handed to Apply.
 * Advance uses up the delay, calls Begin to read the start values, then calls Goto, which splits
 * the time, applies the value and runs the callbacks. A callback can set killed, so that flag is
 * read again after user code has run.
 */
#include "engine/tween/TweenNode.h"

#include <algorithm>
#include <cmath>

namespace meadow {

namespace {
// Summed float frame times drift by a hair; a tween this close to its end is at its end.
constexpr double kEndSlack = 1e-6;
} // namespace

TweenNode::~TweenNode() {
    if (_target) _target->Release();
}

// Retains the new token before releasing the old one, so setting the same target again cannot drop
// the last reference in between.
void TweenNode::SetTarget(const Object* target) {
    LifeToken* token = target ? target->lifeToken() : nullptr;
    if (token) token->Retain();
    if (_target) _target->Release();
    _target = token;
}

void TweenNode::Split(double t, long long& loop, double& local) {
    const double d = duration;
    // The end belongs to the last loop at full length, not to the start of a next one: three loops
    // of 2 s at t = 6 give loop 2, local 2.
    if (d <= 0.0 || t >= FullDuration()) {
        loop = loops > 1 ? loops - 1 : 0;
        local = d;
        return;
    }
    const double from = t - _lastLoopStart;
    if (from >= 0.0 && from < d) {
        loop = _lastLoop;
        local = from;
        return;
    }
    loop = static_cast<long long>(std::floor(t / d));
    _lastLoop = loop;
    _lastLoopStart = static_cast<double>(loop) * d;
    local = std::clamp(t - _lastLoopStart, 0.0, d);
}

float TweenNode::EasedProgress(long long loop, double local) const {
    float p = duration > 0.f ? static_cast<float>(local / duration) : 1.f;
    if (loopType == LoopType::Yoyo && (loop & 1)) p = 1.f - p;
    return EaseValue(ease, p);
}

bool TweenNode::Advance(double dt) {
    if (killed || finished) return false;
    if (!TargetAlive()) {
        killed = true;
        return false;
    }
    if (!(dt > 0.0)) return true;
    double step = dt;
    if (!started) {
        delayElapsed += step;
        if (delayElapsed + kEndSlack < delay) return true;
        // Time past the delay carries into the tween: delay 0.5 with 0.65 elapsed starts it 0.15 s
        // in.
        step = std::max(0.0, delayElapsed - delay);
        Begin();
    }
    const double full = FullDuration();
    double t = std::max(elapsed, 0.0) + step;
    if (t >= full - kEndSlack) t = full;
    Goto(t);
    if (t >= full) finished = true;
    return !killed && !finished;
}

void TweenNode::Begin() {
    started = true;
    OnBegin();
}

void TweenNode::Goto(double t) {
    t = std::clamp(t, 0.0, FullDuration());
    elapsed = t;
    long long loop;
    double local;
    Split(t, loop, local);
    Apply(EasedProgress(loop, local));
    RunCallbacks(t);
}

void TweenNode::RunCallbacks(double t) {
    if (killed) return;
    if (onUpdate) onUpdate();
    if (killed) return;
    if (t >= FullDuration() && !completeFired) {
        // Set before the call, so an onComplete that moves the tween again does not fire twice.
        completeFired = true;
        if (onComplete) onComplete();
    }
}

void TweenNode::Rewind() {
    if (!started) return;
    elapsed = 0.0;
    completeFired = false;
    Apply(EasedProgress(0, 0.0));
}

void TweenNode::Complete() {
    if (!live()) return;
    if (!TargetAlive()) {
        killed = true;
        return;
    }
    if (!started) Begin();
    if (loops < 0 && duration > 0.f) {
        // Endless: finish the loop it is in.
        long long loop;
        double local;
        Split(std::max(elapsed, 0.0), loop, local);
        // Makes the tween finite, so FullDuration ends at the current loop: in loop 4, loops
        // becomes 5.
        loops = static_cast<int>(std::min<long long>(loop + 1, std::numeric_limits<int>::max()));
    }
    Goto(FullDuration());
    if (!parent) finished = true;
}

} // namespace meadow
