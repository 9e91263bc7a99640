/*
 * Keeps a shade registered with the scene's RenderSystem exactly between its enabling and
 * disabling.
 */
#include "engine/render/SceneShade.h"

#include "engine/render/RenderSystem.h"
#include "engine/scene/Scene.h"

namespace meadow {

void SceneShade::OnEnable() { scene().GetSystem<RenderSystem>().Add(this); }
void SceneShade::OnDisable() { scene().GetSystem<RenderSystem>().Remove(this); }

} // namespace meadow
