#pragma once
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace meadow {

class GameObject;
class RectTransform;

// The on-screen stick, drawn where the finger goes down. It reads the primary pointer once a
// frame and publishes a steering value: in fixed mode the offset from the press point, scaled
// to length 1 at `_maxLength` pixels; in dynamic mode only the direction, taken from an origin
// that trails the finger so a reversal bites after at most `maxWidth` pixels. A press that
// begins on a button belongs to the button for its whole length and is not steering.
class Joystick : public Component {
public:
    // Set by the scene
    // Knob travel radius in canvas units; turned into pixels once at start.
    float _maxLength = 0.f;
    bool _isDinamic = false;
    bool _isVisual = true;
    Ref<RectTransform> _bigCircle;
    Ref<RectTransform> _smallCircle;
    // Parent of the ring and the knob, shown while a press lasts; its canvas gives the scale.
    Ref<GameObject> _virtualJoystickContainer;
    // Dynamic mode: full deflection as a fraction of the screen width.
    float maxDist = 0.2f;

    EventVector2 onDragStart;
    EventVector2 onDrag;
    EventVector2 onDragEnd;

    // Dynamic mode state. The direction is kept for the whole class, across presses and
    // joysticks, so a new press starts off in the direction the last one ended in.
    static inline Vec2 moveVector{};
    Vec2 startPos{};
    float maxWidth = 0.f;
    Vec2 prevMoveVector{};

    void Start() override;
    void Update() override;

private:
    void CalculateInputMouse(Vec2 p);
    void Place(RectTransform* element, Vec2 screenPoint);
    bool PressBelongsToUi(Vec2 screenPoint);

    Vec2 _touchStart{};
    bool _pressOnUi = false;
};

}  // namespace meadow
