#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Component.h"

namespace meadow {

class Material;
class MeshRenderer;

// Scrolls one texture of one of its renderer's materials along the second texture
// coordinate, without wrapping. It works on the renderer's own material copies, so other
// objects sharing the material keep still.
class MoveTexture : public Component {
public:
    // Set by the scene
    float _speed = -3.f;  // texture units per second
    std::string _propertyName = "_MainTex";
    int _materialIndex = 1;

    void Awake() override;
    void Update() override;

    float offset() const { return _offset; }

private:
    float _offset = 0.f;
    MeshRenderer* _meshRenderer = nullptr;
    std::vector<std::shared_ptr<Material>> _materials;
    bool _usable = false;
};

} // namespace meadow
