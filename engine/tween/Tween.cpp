/*
 * Forwards each call on a handle to the tween's node, which is looked up afresh through manager
 * id, slot and generation. When the lookup finds nothing, setters change nothing and queries
 * return zero or false. Delay and loops also need the node's timing to be open, and relative mode
 * needs a tween that has not started. Setters return the handle so that calls can be chained.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/core/Log.h"
#include "engine/tween/SequenceNode.h"
#include "engine/tween/TweenManager.h"
#include "engine/tween/TweenNode.h"

namespace meadow {

TweenNode* Tween::node() const { return _manager ? TweenManager::Resolve(_manager, _slot, _generation) : nullptr; }

// Walks up through the parents, so a child of a killed sequence is inactive even if its own node
// is still live.
bool Tween::active() const {
    for (const TweenNode* n = node(); n; n = n->parent)
        if (!n->live()) return false;
    // A handle that resolves to nothing never enters the loop, so it is caught here.
    return node() != nullptr;
}

float Tween::duration() const {
    TweenNode* n = node();
    return n ? n->duration : 0.f;
}

float Tween::elapsed() const {
    TweenNode* n = node();
    // A negative elapsed time is reported as 0.
    return n ? static_cast<float>(std::max(n->elapsed, 0.0)) : 0.f;
}

Tween& Tween::SetDelay(float seconds) {
    if (TweenNode* n = node(); n && n->timingOpen()) n->delay = std::max(0.f, seconds);
    return *this;
}

Tween& Tween::SetEase(Ease ease) {
    if (TweenNode* n = node()) n->ease = ease;
    return *this;
}

Tween& Tween::SetEase(std::string_view name) {
    TweenNode* n = node();
    if (!n) return *this;
    if (auto e = EaseFromName(name)) {
        n->ease = *e;
    } else {
        Log::Diag("tween ease: unknown name \"" + std::string(name) + "\", keeping " +
                  std::string(EaseName(n->ease)));
    }
    return *this;
}

Tween& Tween::SetLoops(int count, LoopType type) {
    if (TweenNode* n = node(); n && n->timingOpen()) {
        // Any negative count is stored as -1, and 0 becomes 1.
        n->loops = count < 0 ? -1 : std::max(count, 1);
        n->loopType = type;
    }
    return *this;
}

Tween& Tween::SetSnapping(bool snap) {
    if (TweenNode* n = node()) n->snapping = snap;
    return *this;
}

Tween& Tween::SetRelative(bool relative) {
    if (TweenNode* n = node(); n && !n->started) n->relative = relative;
    return *this;
}

Tween& Tween::SetTarget(const Object* target) {
    if (TweenNode* n = node()) n->SetTarget(target);
    return *this;
}

Tween& Tween::SetIgnoreTimeScale(bool ignore) {
    if (TweenNode* n = node()) n->ignoreTimeScale = ignore;
    return *this;
}

Tween& Tween::OnUpdate(std::function<void()> callback) {
    if (TweenNode* n = node()) n->onUpdate = std::move(callback);
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
    if (TweenNode* n = node()) n->onComplete = std::move(callback);
    return *this;
}

void Tween::Kill(bool complete) {
    if (TweenNode* n = node()) TweenManager::Kill(*n, complete);
}

} // namespace meadow
