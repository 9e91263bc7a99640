/*
 * Forwards static 2D queries and gravity calls to the active scene's Physics2DWorld, looked up
 * afresh on each call.
 */
#include "engine/physics/Physics2D.h"

#include "engine/physics/Physics2DWorld.h"
#include "engine/scene/Scene.h"

namespace meadow {

namespace {
// Null covers two cases, no active scene and a scene without 2D physics, and callers must test for
// it.
Physics2DWorld* ActiveWorld() {
    Scene* s = Scene::active();
    return s ? s->FindSystem<Physics2DWorld>() : nullptr;
}
} // namespace

std::vector<Collider2D*> Physics2D::OverlapBoxAll(Vec2 point, Vec2 size, float angleDeg, LayerSet mask) {
    Physics2DWorld* w = ActiveWorld();
    return w ? w->OverlapBoxAll(point, size, angleDeg, mask) : std::vector<Collider2D*>{};
}

std::vector<Collider2D*> Physics2D::OverlapCircleAll(Vec2 point, float radius, LayerSet mask) {
    Physics2DWorld* w = ActiveWorld();
    return w ? w->OverlapCircleAll(point, radius, mask) : std::vector<Collider2D*>{};
}

Vec2 Physics2D::gravity() {
    Physics2DWorld* w = ActiveWorld();
    return w ? w->gravity() : Vec2(0.f, -9.81f);
}

// Does nothing without an active scene; the value is not kept.
void Physics2D::SetGravity(Vec2 g) {
    if (Scene* s = Scene::active()) s->GetSystem<Physics2DWorld>().SetGravity(g);
}

} // namespace meadow
