#pragma once
#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace meadow {

class Graphic;

// A clickable element. A click is the pointer going down and coming back up over the
// button (or anything inside it), with the pointer not caught by something drawn on top,
// and with the button and every canvas group above it interactable. The target graphic is
// tinted by state, and the tint fades over `fadeDuration` of unscaled time.
class Button : public Component {
public:
    struct ColorBlock {
        Rgba normal{1.f, 1.f, 1.f, 1.f};
        Rgba highlighted{0.96f, 0.96f, 0.96f, 1.f};
        Rgba pressed{0.784f, 0.784f, 0.784f, 1.f};
        Rgba disabled{0.784f, 0.784f, 0.784f, 0.5f};
        float colorMultiplier = 1.f;
        float fadeDuration = 0.1f;
    };
    enum class State : std::uint8_t { Normal, Highlighted, Pressed, Disabled };

    // Set by the scene
    GameEvent onClick;
    // A tap that would have been a click but for the button not being interactable (a
    // greyed-out price the player cannot pay yet), so the game can answer it.
    GameEvent onRefusedClick;
    bool interactable = true;
    // The graphic tinted by state; the graphic on the same object when left empty.
    Ref<Graphic> targetGraphic;
    ColorBlock colors;

    // The button's own flag and every canvas group above it.
    bool IsInteractable() const;
    State state() const;
    // Raises onClick as a tap would, if interactable.
    void Click();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    // Engine side, driven by the UI system.
    void SetPointerState(bool hovered, bool pressed);
    void UpdateTint(float unscaledDt, bool instant);

private:
    Rgba TargetTint() const;
    bool _hovered = false;
    bool _pressed = false;
    bool _registered = false;
    bool _tintStarted = false;
    Rgba _tint = Rgba::white();
};

} // namespace meadow
