/*
 * Ties a drawable object to the RenderSystem: it joins the system's list while enabled, reports
 * world-space bounds from its MeshFilter, and holds the material slots, which become private
 * copies once materials() or material() is called.
 */
#include "engine/render/MeshRenderer.h"

#include <algorithm>

#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace meadow {

const std::vector<std::shared_ptr<Material>>& MeshRenderer::materials() {
    for (auto& m : sharedMaterials) {
        // Empty slots stay empty, and copies made earlier are recognised by address, so repeated
        // calls return the same ones. Two slots sharing one material each get their own copy.
        if (!m || std::find(_copies.begin(), _copies.end(), m.get()) != _copies.end()) continue;
        m = Material::Instantiate(*m);
        _copies.push_back(m.get());
    }
    return sharedMaterials;
}

// Copies the materials of every slot, not just the first.
std::shared_ptr<Material> MeshRenderer::material() {
    const auto& ms = materials();
    return ms.empty() ? nullptr : ms[0];
}

void MeshRenderer::SetSharedMaterial(std::shared_ptr<Material> m) {
    if (sharedMaterials.empty()) sharedMaterials.push_back(std::move(m));
    else sharedMaterials[0] = std::move(m);
}

Aabb MeshRenderer::bounds() const {
    auto* filter = GetComponent<MeshFilter>();
    if (!filter || !filter->sharedMesh) return Aabb(transform().position(), Vec3::zero());
    return RenderSystem::TransformBounds(filter->sharedMesh->bounds(), transform().localToWorldMatrix());
}

void MeshRenderer::OnEnable() { scene().GetSystem<RenderSystem>().Add(this); }
void MeshRenderer::OnDisable() {
    // A scene taken apart drops its systems' lists whole, after its objects.
    if (scene().tearingDown()) return;
    scene().GetSystem<RenderSystem>().Remove(this);
}

} // namespace meadow
