/*
 * Turns the sequence's own elapsed time into a position on a timeline and moves child tweens and
 * callbacks to match. Adding items keeps the list sorted and the length and duration in step, and
 * is refused once timing has closed. Goto splits the time into a pass and a local time, plays the
 * passes in between, and hands each position to Drive. The last position and the inclusive-start
 * flag carry over between drives, because callbacks fire on being crossed.
 */
#include "engine/tween/SequenceNode.h"

#include <algorithm>
#include <utility>

namespace meadow {

namespace {
// One update never plays more passes than this; a longer jump skips whole pass pairs.
constexpr long long kMaxPassesPerStep = 64;
// Rounding can leave a child just short of its end; within this distance it is put exactly on it.
constexpr double kEdgeSlack = 1e-7;
} // namespace

SequenceNode::SequenceNode() { ease = Ease::Linear; }

void SequenceNode::Place(Item item) {
    // upper_bound lands after equal times, which keeps them in the order they were added.
    auto at = std::upper_bound(_items.begin(), _items.end(), item.time,
                               [](double t, const Item& it) { return t < it.time; });
    _items.insert(at, std::move(item));
}

bool SequenceNode::Add(double time, TweenNode* child) {
    if (!Open() || !child || child == this || child->parent || child->started || !child->live()) return false;
    // Nesting an ancestor would close a cycle, and every recursive walk over children would run
    // for ever.
    for (SequenceNode* p = parent; p; p = p->parent)
        if (p == child) return false;
    // An endless child would have no finite length to lay out.
    if (child->loops < 0) child->loops = 1;
    time = std::max(0.0, time);
    Item item;
    item.time = time;
    item.child = child;
    Place(std::move(item));
    child->parent = this;
    _lastInsert = time;
    // A child at 2 with delay 0.5 and full duration 3 ends at 5.5, so a length of 4 grows to 5.5.
    _length = std::max(_length, time + child->delay + child->FullDuration());
    duration = static_cast<float>(_length);
    return true;
}

bool SequenceNode::AddCallback(double time, std::function<void()> callback) {
    if (!Open()) return false;
    Item item;
    item.time = std::max(0.0, time);
    item.callback = std::move(callback);
    _length = std::max(_length, item.time);
    duration = static_cast<float>(_length);
    Place(std::move(item));
    return true;
}

bool SequenceNode::AddInterval(double seconds) {
    if (!Open()) return false;
    _length += std::max(0.0, seconds);
    duration = static_cast<float>(_length);
    return true;
}

void SequenceNode::OnBegin() {
    _loop = 0;
    _s = 0.0;
    _inclusiveStart = true;
}

double SequenceNode::PositionAt(long long loop, double local) const {
    return std::clamp(static_cast<double>(EasedProgress(loop, local)) * _length, 0.0, _length);
}

void SequenceNode::DriveChild(Item& it, double s, bool movingForward) {
    TweenNode* c = it.child;
    if (!c->live()) return;
    if (!c->TargetAlive()) {
        c->killed = true;
        return;
    }
    // At position 5, a child placed at 2 with delay 0.5 is at its own time 2.5.
    double ct = s - (it.time + c->delay);
    if (!c->started) {
        if (ct < 0.0 || !movingForward) return;
        c->Begin();
    }
    const double full = c->FullDuration();
    ct = std::clamp(ct, 0.0, full);
    if (ct > full - kEdgeSlack) ct = full;
    if (ct == c->elapsed) return;
    c->Goto(ct);
}

void SequenceNode::Drive(double s) {
    const bool movingForward = s >= _s;
    const double from = _s;
    const bool inclusive = _inclusiveStart;
    _s = s;
    _inclusiveStart = false;
    auto visit = [&](Item& it) {
        if (it.child) {
            DriveChild(it, s, movingForward);
            return;
        }
        // Moving forward from 1 to 2 fires a callback at 2, but one at 1 only if the start is
        // inclusive.
        if (it.fired) return;
        // A callback runs when the position crosses its time; the start of a pass counts as
        // crossing unless the pass is a yoyo turning round.
        bool crossed = movingForward ? (it.time > from || (inclusive && it.time >= from)) && it.time <= s
                                     : it.time < from && it.time >= s;
        if (!crossed) return;
        it.fired = true;
        if (it.callback) it.callback();
    };
    const std::size_t n = _items.size();
    if (movingForward) {
        for (std::size_t i = 0; i < n && !killed; ++i) visit(_items[i]);
    } else {
        for (std::size_t i = n; i-- > 0 && !killed;) visit(_items[i]);
    }
}

void SequenceNode::StartPass(long long loop) {
    _loop = loop;
    for (Item& it : _items) {
        it.fired = false;
        if (it.child) it.child->ResetPass();
    }
    // Children are rewound last to first, the reverse of playing order, so the earliest one has
    // the final say on a shared value. A yoyo keeps its position and travels back from there.
    if (loopType == LoopType::Restart) {
        for (std::size_t i = _items.size(); i-- > 0;)
            if (_items[i].child && _items[i].child->live()) _items[i].child->Rewind();
        _s = 0.0;
        _inclusiveStart = true;
    } else {
        _inclusiveStart = false;
    }
}

void SequenceNode::Goto(double t) {
    t = std::clamp(t, 0.0, FullDuration());
    long long loop;
    double local;
    Split(t, loop, local);
    // Going from pass 0 to 101, the excess of 37 is rounded down to 36; an even skip preserves a
    // yoyo's direction.
    if (loop - _loop > kMaxPassesPerStep) _loop += (loop - _loop - kMaxPassesPerStep) & ~1LL;
    while (_loop < loop && !killed) {
        // Reaching the pass's end first lets its last callbacks fire before the flags are reset.
        Drive(PositionAt(_loop, duration));
        if (killed) return;
        StartPass(_loop + 1);
    }
    while (_loop > loop && !killed) {
        // Played backwards by a parent: step into the previous pass at its end, quietly.
        Drive(PositionAt(_loop, 0.0));
        --_loop;
        // These marks silence callbacks while jumping to the previous pass's end; fired is cleared
        // afterwards so the backward move can trigger them.
        for (Item& it : _items) {
            it.fired = true;
            if (it.child) it.child->completeFired = true;
        }
        Drive(PositionAt(_loop, duration));
        for (Item& it : _items) it.fired = false;
    }
    if (killed) return;
    Drive(PositionAt(loop, local));
    if (killed) return;
    elapsed = t;
    RunCallbacks(t);
}

void SequenceNode::Rewind() {
    if (!started) return;
    for (std::size_t i = _items.size(); i-- > 0;) {
        Item& it = _items[i];
        it.fired = false;
        if (it.child && it.child->live()) it.child->Rewind();
    }
    _loop = 0;
    _s = 0.0;
    _inclusiveStart = true;
    elapsed = 0.0;
    completeFired = false;
}

// Clears flags down through nested sequences without moving anything.
void SequenceNode::ResetPass() {
    completeFired = false;
    for (Item& it : _items) {
        it.fired = false;
        if (it.child) it.child->ResetPass();
    }
}

} // namespace meadow
