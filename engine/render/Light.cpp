/*
 * Adds a light to its scene's RenderSystem when enabled and removes it when disabled; its
 * direction follows its transform.
 */
#include "engine/render/Light.h"

#include "engine/render/RenderSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace meadow {

Vec3 Light::direction() const { return transform().forward(); }

void Light::OnEnable() { scene().GetSystem<RenderSystem>().Add(this); }
void Light::OnDisable() { scene().GetSystem<RenderSystem>().Remove(this); }

} // namespace meadow
