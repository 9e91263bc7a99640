/*
 * Adds speed times frame time to a running offset and writes it to one material each frame. Awake
 * has to come first: it fetches the materials and settles once whether the chosen index can be
 * used, and Update relies on that answer.
 */
#include "src/misc/MoveTexture.h"

#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"

namespace meadow {

void MoveTexture::Awake() {
    _meshRenderer = GetComponent<MeshRenderer>();
    if (_meshRenderer) _materials = _meshRenderer->materials();
    // The sign is tested before the cast, because -1 as a size_t would become a huge index. An
    // empty slot counts as unusable too.
    _usable = _materialIndex >= 0 && static_cast<std::size_t>(_materialIndex) < _materials.size() &&
              _materials[static_cast<std::size_t>(_materialIndex)];
    // Said once, here: a scene mistake, not something to repeat every frame.
    if (!_usable)
        Log::Diag("MoveTexture on '" + gameObject().name + "' needs material " + std::to_string(_materialIndex) +
                  " but its renderer has " + std::to_string(_materials.size()) + "; the texture stays still");
}

void MoveTexture::Update() {
    if (!_usable) return;
    _offset += _speed * Time::deltaTime();
    _materials[static_cast<std::size_t>(_materialIndex)]->SetTextureOffset(_propertyName, Vec2(0.f, _offset));
}

} // namespace meadow
