#pragma once
#include <memory>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace meadow {

class Image;
class Text;
class Texture2D;

// A "+ value" label with an icon that rises from where it was made and removes itself once
// it has risen `_maxUp`.
class FloatingText : public Component {
public:
    // Set by the scene
    Ref<Text> _text;
    float _maxUp = 1.f;
    float _moveSpeed = 50.f;
    Ref<Image> _icon;

    void Init(int value, std::shared_ptr<Texture2D> icon);

    void Start() override;
    void Update() override;

private:
    float _up = 0.f;
};

}  // namespace meadow
