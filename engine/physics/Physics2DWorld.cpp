/*
 * Puts engine types in front of Box2DWorld: stepping, gravity and the body count pass straight
 * through, while the overlap queries first build a temporary Box2D shape and pose to test with.
 */
#include "engine/physics/Physics2DWorld.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/Box2DWorld.h"

namespace meadow {

Physics2DWorld::Physics2DWorld(Scene& scene) : SceneSystem(scene), _box2d(std::make_unique<Box2DWorld>(scene)) {}
// Defaulted here because unique_ptr needs the complete Box2DWorld type to delete it.
Physics2DWorld::~Physics2DWorld() = default;

void Physics2DWorld::FixedStep(float dt) { _box2d->Step(dt); }

Vec2 Physics2DWorld::gravity() const { return _box2d->gravity(); }
void Physics2DWorld::SetGravity(Vec2 g) { _box2d->SetGravity(g); }

std::vector<Collider2D*> Physics2DWorld::OverlapBoxAll(Vec2 point, Vec2 size, float angleDeg, LayerSet mask) {
    std::vector<Collider2D*> out;
    b2PolygonShape box;
    // SetAsBox takes half sizes, so a size of (2, 0) becomes 1 by 0.0001; the floor keeps a flat
    // box from having no area.
    box.SetAsBox(std::max(std::fabs(size.x) * 0.5f, 1e-4f), std::max(std::fabs(size.y) * 0.5f, 1e-4f));
    b2Transform pose(b2Vec2(point.x, point.y), b2Rot(angleDeg * math::kDeg2Rad));
    _box2d->Overlap(box, pose, mask, out);
    return out;
}

std::vector<Collider2D*> Physics2DWorld::OverlapCircleAll(Vec2 point, float radius, LayerSet mask) {
    std::vector<Collider2D*> out;
    b2CircleShape circle;
    circle.m_radius = std::max(std::fabs(radius), 1e-4f);
    b2Transform pose(b2Vec2(point.x, point.y), b2Rot(0.f));
    _box2d->Overlap(circle, pose, mask, out);
    return out;
}

int Physics2DWorld::bodyCount() const { return _box2d->bodyCount(); }

} // namespace meadow
