/*
 * Turns a press of the pointer into a start event, drag events and an end event, the first and
 * last carrying zero, and moves the ring and knob along with it. Start has to run first, since it
 * works out both distances in pixels. Update first rules out a press that began on a button, then
 * sends the events. In dynamic mode the direction is worked out only after that, so a drag event
 * carries the moveVector of the frame before.
 */
#include "src/player/Joystick.h"

#include <algorithm>

#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "src/core/Extensions.h"

namespace meadow {

void Joystick::Start() {
    // Without a container, or a canvas above it, the radius stays as set and is used as pixels.
    if (GameObject* container = _virtualJoystickContainer.get())
        if (Canvas* canvas = container->GetComponentInParent<Canvas>()) _maxLength *= canvas->scaleFactor();
    maxWidth = maxDist * static_cast<float>(Screen::width());
}

bool Joystick::PressBelongsToUi(Vec2 p) {
    UiSystem* ui = scene().FindSystem<UiSystem>();
    return ui && ui->ButtonAt(p) != nullptr;
}

void Joystick::Update() {
    const Vec2 p = Input::pointerPosition();
    // A press that begins on a button is the button's from press to release: the stick
    // neither shows nor steers for any of it.
    if (Input::GetPointerDown()) _pressOnUi = PressBelongsToUi(p);
    if (_pressOnUi) {
        // The release frame returns as well, so no end event goes out for a press that sent no
        // start.
        if (!Input::GetPointer()) _pressOnUi = false;
        return;
    }
    if (Input::GetPointerDown()) {
        _touchStart = p;
        onDragStart.Invoke(Vec2{});
        if (_isVisual) {
            if (GameObject* container = _virtualJoystickContainer.get()) container->SetActive(true);
            Place(_bigCircle.get(), _touchStart);
            Place(_smallCircle.get(), _touchStart);
        }
    } else if (Input::GetPointer()) {
        const Vec2 offset = p - _touchStart;
        if (_isDinamic) {
            onDrag.Invoke(moveVector);
        } else {
            const float d = math::Clamp(offset.magnitude(), 0.f, _maxLength);
            // With no travel radius any deflection is a full one; the remap would divide by zero.
            const float amount = _maxLength > 0.f ? Extensions::Remap(d, 0.f, _maxLength, 0.f, 1.f) : 1.f;
            // With a radius of 120 pixels, a drag of 30 gives a vector of length 0.25.
            onDrag.Invoke(offset.normalized() * amount);
        }
        if (_isVisual) Place(_smallCircle.get(), _touchStart + Vec2::ClampMagnitude(offset, std::max(_maxLength, 0.f)));
    } else if (Input::GetPointerUp()) {
        onDragEnd.Invoke(Vec2{});
        if (_isVisual)
            if (GameObject* container = _virtualJoystickContainer.get()) container->SetActive(false);
    }
    if (_isDinamic) CalculateInputMouse(p);
}

void Joystick::CalculateInputMouse(Vec2 p) {
    if (Input::GetPointerDown()) {
        startPos = p;
        return;
    }
    if (!Input::GetPointer()) return;
    if (maxWidth > 0.f) {
        moveVector = (p - startPos) / maxWidth;
        if (moveVector.x > 1.f) {
            // Pulls the origin after the finger so that it trails by maxWidth at most on this
            // axis: with maxWidth 200, origin 100 and finger 400 the ratio is 1.5, and the origin
            // moves by 0.5 * 200 to 200.
            startPos.x += (moveVector.x - 1.f) * maxWidth;
            moveVector.x = 1.f;
        } else if (moveVector.x < -1.f) {
            startPos.x += (moveVector.x + 1.f) * maxWidth;
            moveVector.x = -1.f;
        }
        if (moveVector.y > 1.f) {
            startPos.y += (moveVector.y - 1.f) * maxWidth;
            moveVector.y = 1.f;
        } else if (moveVector.y < -1.f) {
            startPos.y += (moveVector.y + 1.f) * maxWidth;
            moveVector.y = -1.f;
        }
    } else {
        // No deflection width to divide by: steer by the direction from the press point alone.
        moveVector = p - startPos;
    }
    moveVector = moveVector.normalized();
    // A finger exactly on the origin gives no direction, so this joystick's last one is kept.
    if (moveVector == Vec2{})
        moveVector = prevMoveVector;
    else
        prevMoveVector = moveVector;
}

void Joystick::Place(RectTransform* element, Vec2 screenPoint) {
    if (element) element->transform().SetPosition({screenPoint.x, screenPoint.y, 0.f});
}

}  // namespace meadow
