#pragma once
#include <memory>

#include "engine/scene/Ref.h"
#include "src/feedback/PoolObject.h"

namespace meadow {

class Image;
class Text;
class Texture2D;

// A "+ value" label with an icon that rises from where it was placed and leaves play once it
// has risen `_maxUp`. Copies are recycled: one that comes back from the pool rises afresh
// from its new place.
class FloatingText : public PoolObject {
public:
    // Set by the scene
    Ref<Text> _text;
    float _maxUp = 1.f;
    float _moveSpeed = 50.f;
    Ref<Image> _icon;

    void Init(int value, std::shared_ptr<Texture2D> icon);
    void Reuse(Vec3 position, Quat rotation) override;

    void Start() override;
    void Update() override;

private:
    void MeasureRise();

    float _up = 0.f;
    // Start runs once per copy; a reused copy measures its rise at its first frame instead.
    bool _measureRise = false;
};

}  // namespace meadow
