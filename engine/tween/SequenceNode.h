#pragma once
#include <functional>
#include <vector>

#include "engine/core/BlockPool.h"
#include "engine/tween/TweenNode.h"

namespace meadow {

// A timeline of child tweens and callbacks. The sequence's own eased, looped progress gives
// a position on the timeline; every child is moved to its place at that position, in time
// order when the position moves forward and in reverse when it moves back, so the latest
// child acting on a value wins.
class SequenceNode : public TweenNode {
public:
    SequenceNode();
    SequenceNode* AsSequence() override { return this; }

    // False (and nothing changes) when the sequence or the child cannot take it.
    bool Add(double time, TweenNode* child);
    bool AddCallback(double time, std::function<void()> callback);
    bool AddInterval(double seconds);
    double end() const { return _length; }
    double lastInsertTime() const { return _lastInsert; }

    template <class Fn>
    void ForEachChild(Fn&& fn) const {
        for (const Item& it : _items)
            if (it.child) fn(it.child);
    }

    void Goto(double t) override;
    void Rewind() override;
    void ResetPass() override;

protected:
    void OnBegin() override;

private:
    struct Item {
        double time = 0.0;
        TweenNode* child = nullptr;
        std::function<void()> callback;
        bool fired = false;  // this pass
    };
    bool Open() const { return timingOpen(); }
    void Place(Item item);
    double PositionAt(long long loop, double local) const;
    void Drive(double s);
    void DriveChild(Item& it, double s, bool movingForward);
    void StartPass(long long loop);

    // By time; equal times keep the order they were added in. On the block pool: a sequence
    // made for every shearing allocates nothing once one has ended before.
    std::vector<Item, BlockPoolAllocator<Item>> _items;
    double _length = 0.0;
    double _lastInsert = 0.0;
    long long _loop = 0;
    double _s = 0.0;               // timeline position last driven to
    bool _inclusiveStart = true;   // the pass entered at its start: callbacks there fire
};

} // namespace meadow
