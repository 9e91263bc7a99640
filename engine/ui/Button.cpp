/*
 * Derives a button's state from its interactable flags and the stored pointer flags, and fades the
 * target graphic's tint towards that state's colour. SetPointerState only stores flags; the tint
 * follows at the next UpdateTint. Enabling registers the button with the UI system and sets the
 * tint at once, and disabling undoes both.
 */
#include "engine/ui/Button.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiSystem.h"

namespace meadow {

void Button::Awake() {
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

void Button::OnEnable() {
    scene().GetSystem<UiSystem>().Register(this);
    _registered = true;
    UpdateTint(0.f, true);
}

void Button::OnDisable() {
    _hovered = _pressed = false;
    if (_registered) {
        _registered = false;
        // Uses FindSystem, which may give null, where OnEnable takes the system by reference.
        if (UiSystem* ui = scene().FindSystem<UiSystem>()) ui->Unregister(this);
    }
    // A disabled button leaves its graphic untinted, as it would look on its own.
    if (Graphic* g = targetGraphic.get()) g->SetTint(Rgba::white());
    // Makes the next UpdateTint jump to its target instead of fading from a stale tint.
    _tintStarted = false;
}

bool Button::IsInteractable() const { return interactable && CanvasGroup::InteractableAt(gameObject()); }

Button::State Button::state() const {
    if (!IsInteractable()) return State::Disabled;
    // A press that has slid off the button shows as Normal, and shows as Pressed again if the
    // pointer returns while held.
    if (_pressed && _hovered) return State::Pressed;
    if (_hovered && !_pressed) return State::Highlighted;
    return State::Normal;
}

void Button::Click() {
    if (isActiveAndEnabled() && IsInteractable()) onClick.Invoke();
}

void Button::SetPointerState(bool hovered, bool pressed) {
    _hovered = hovered;
    _pressed = pressed;
}

Rgba Button::TargetTint() const {
    Rgba c;
    switch (state()) {
        case State::Normal: c = colors.normal; break;
        case State::Highlighted: c = colors.highlighted; break;
        case State::Pressed: c = colors.pressed; break;
        case State::Disabled: c = colors.disabled; break;
    }
    return {c.r * colors.colorMultiplier, c.g * colors.colorMultiplier, c.b * colors.colorMultiplier,
            c.a * colors.colorMultiplier};
}

void Button::UpdateTint(float dt, bool instant) {
    Rgba target = TargetTint();
    if (instant || !_tintStarted || colors.fadeDuration <= 0.f)
        _tint = target;
    else {
        // Each channel moves at a fixed rate, a full 0 to 1 change taking fadeDuration. With 0.1 s
        // and a 0.016 s frame the step is 0.16, so 1 to 0.784 takes two frames.
        const float step = dt / colors.fadeDuration;
        _tint = {math::MoveTowards(_tint.r, target.r, step), math::MoveTowards(_tint.g, target.g, step),
                 math::MoveTowards(_tint.b, target.b, step), math::MoveTowards(_tint.a, target.a, step)};
    }
    _tintStarted = true;
    if (Graphic* g = targetGraphic.get()) g->SetTint(_tint);
}

} // namespace meadow
