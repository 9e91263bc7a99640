/*
 * Forwards each building call to the sequence node behind the handle, choosing the time at which
 * the tween or callback goes in. Without such a node a call does nothing, yet it still returns the
 * handle so chains keep working.
 */
#include "engine/tween/Sequence.h"

#include <utility>

#include "engine/tween/SequenceNode.h"
#include "engine/tween/TweenNode.h"

namespace meadow {

namespace {
SequenceNode* AsSequence(TweenNode* n) { return n ? n->AsSequence() : nullptr; }
} // namespace

Sequence& Sequence::Append(const Tween& tween) {
    SequenceNode* seq = AsSequence(node());
    // A tween from another manager is ignored; end() is read before Add, so the tween starts where
    // the sequence ended until now.
    if (seq && tween._manager == _manager) seq->Add(seq->end(), tween.node());
    return *this;
}

Sequence& Sequence::Join(const Tween& tween) {
    SequenceNode* seq = AsSequence(node());
    // Uses the last insert time rather than the end.
    if (seq && tween._manager == _manager) seq->Add(seq->lastInsertTime(), tween.node());
    return *this;
}

Sequence& Sequence::Insert(float time, const Tween& tween) {
    SequenceNode* seq = AsSequence(node());
    if (seq && tween._manager == _manager) seq->Add(time, tween.node());
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
    if (SequenceNode* seq = AsSequence(node())) seq->AddInterval(seconds);
    return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> callback) {
    if (SequenceNode* seq = AsSequence(node())) seq->AddCallback(seq->end(), std::move(callback));
    return *this;
}

Sequence& Sequence::InsertCallback(float time, std::function<void()> callback) {
    if (SequenceNode* seq = AsSequence(node())) seq->AddCallback(time, std::move(callback));
    return *this;
}

} // namespace meadow
