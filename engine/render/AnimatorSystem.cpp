#include "engine/render/AnimatorSystem.h"

#include <algorithm>

#include "engine/render/Animator.h"

namespace meadow {

void AnimatorSystem::PreLateUpdate(float dt) {
    for (std::size_t i = 0; i < _animators.size(); ++i)
        if (_animators[i]) _animators[i]->Advance(dt);
    std::erase(_animators, nullptr);
}

void AnimatorSystem::Add(Animator* a) {
    if (std::find(_animators.begin(), _animators.end(), a) == _animators.end()) _animators.push_back(a);
}

void AnimatorSystem::Remove(Animator* a) {
    // Nulled rather than erased: an animator may be disabled while the list is walked.
    for (auto& p : _animators)
        if (p == a) p = nullptr;
}

} // namespace meadow
