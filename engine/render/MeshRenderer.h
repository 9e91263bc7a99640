#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace meadow {

class Material;

// Draws its object's MeshFilter mesh: material i draws submesh i; materials beyond the last
// submesh draw the last one again (an outline or overlay on top).
class MeshRenderer : public Component {
public:
    // Set by the scene. Shared: a change to one of them shows on every renderer using it.
    std::vector<std::shared_ptr<Material>> sharedMaterials;
    bool castShadows = true;
    bool receiveShadows = true;

    // This renderer's own copies, made on first call and kept in place of the shared ones,
    // so changing them leaves other renderers alone.
    const std::vector<std::shared_ptr<Material>>& materials();
    // The first of materials(); null when there is none.
    std::shared_ptr<Material> material();
    std::shared_ptr<Material> sharedMaterial() const { return sharedMaterials.empty() ? nullptr : sharedMaterials[0]; }
    void SetSharedMaterial(std::shared_ptr<Material> m);

    // The mesh's bounds in world space (the box enclosing the transformed local box).
    Aabb bounds() const;

    void OnEnable() override;
    void OnDisable() override;

    // Engine side: how long the renderer has drawn the same mesh at the same place, so that
    // the shadow pass can keep it in the map of casters that do not move.
    struct Stillness {
        glm::mat4 matrix{0.f};
        const void* mesh = nullptr;
        std::uint32_t meshVersion = 0;
        int frames = 0;
    };
    Stillness stillness;

private:
    std::vector<const Material*> _copies;
};

} // namespace meadow
