#pragma once
#include <functional>
#include <utility>

#include "engine/tween/Tween.h"

namespace meadow {

// A tween made of tweens and callbacks laid out on one timeline. Its children are driven by
// the sequence, not by the manager: the sequence's delay, ease and loops apply to the whole
// timeline. A child reads its start value when the timeline first reaches it. The sequence
// itself defaults to the linear ease, so its children keep their own curves.
//
// Building is refused once the sequence has started to play, and a tween can only join one
// sequence, before it has started.
class Sequence : public Tween {
public:
    Sequence() = default;

    // At the current end of the timeline.
    Sequence& Append(const Tween& tween);
    // At the same time as the most recently appended or inserted tween.
    Sequence& Join(const Tween& tween);
    Sequence& Insert(float time, const Tween& tween);
    // Pushes the end of the timeline back by a pause.
    Sequence& AppendInterval(float seconds);
    Sequence& AppendCallback(std::function<void()> callback);
    Sequence& InsertCallback(float time, std::function<void()> callback);

    Sequence& SetDelay(float seconds) { Tween::SetDelay(seconds); return *this; }
    Sequence& SetEase(Ease ease) { Tween::SetEase(ease); return *this; }
    Sequence& SetEase(std::string_view name) { Tween::SetEase(name); return *this; }
    Sequence& SetLoops(int count, LoopType type = LoopType::Restart) { Tween::SetLoops(count, type); return *this; }
    Sequence& SetTarget(const Object* target) { Tween::SetTarget(target); return *this; }
    Sequence& SetIgnoreTimeScale(bool ignore = true) { Tween::SetIgnoreTimeScale(ignore); return *this; }
    Sequence& OnUpdate(std::function<void()> callback) { Tween::OnUpdate(std::move(callback)); return *this; }
    Sequence& OnComplete(std::function<void()> callback) { Tween::OnComplete(std::move(callback)); return *this; }

private:
    friend class TweenManager;
};

} // namespace meadow
