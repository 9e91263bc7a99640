#include "src/feedback/FloatingText.h"

#include <string>

#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace meadow {

void FloatingText::Init(int value, std::shared_ptr<Texture2D> icon) {
    if (_text) _text->SetText("+ " + std::to_string(value));
    if (_icon) _icon->sprite = std::move(icon);
}

void FloatingText::Reuse(Vec3 position, Quat rotation) {
    PoolObject::Reuse(position, rotation);
    _measureRise = true;
}

// The manager places the copy in the frame it is made, so this is the start height.
void FloatingText::Start() { MeasureRise(); }

void FloatingText::MeasureRise() {
    _up = transform().position().y + _maxUp;
    _measureRise = false;
}

void FloatingText::Update() {
    if (HandedOutThisFrame()) return;
    if (_measureRise) MeasureRise();
    transform().Translate(Vec3{0.f, _moveSpeed * Time::deltaTime(), 0.f});
    if (transform().position().y >= _up) Retire();
}

}  // namespace meadow
