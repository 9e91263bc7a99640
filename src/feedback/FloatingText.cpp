#include "src/feedback/FloatingText.h"

#include <string>

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace meadow {

void FloatingText::Init(int value, std::shared_ptr<Texture2D> icon) {
    if (_text) _text->SetText("+ " + std::to_string(value));
    if (_icon) _icon->sprite = std::move(icon);
}

// The manager places the copy in the frame it is made, so this is the start height.
void FloatingText::Start() { _up = transform().position().y + _maxUp; }

void FloatingText::Update() {
    transform().Translate(Vec3{0.f, _moveSpeed * Time::deltaTime(), 0.f});
    if (transform().position().y >= _up) scene().Destroy(&gameObject());
}

}  // namespace meadow
