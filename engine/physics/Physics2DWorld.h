#pragma once
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/SceneSystem.h"

namespace meadow {

class Box2DWorld;
class Collider2D;

// The scene's 2D physics (scene.GetSystem<Physics2DWorld>()): each fixed step, static
// colliders and kinematic bodies moved by code take their poses from their transforms,
// the world advances by one step, dynamic bodies write their poses back. Layers come from
// the objects and the scene's layer collision matrix.
class Physics2DWorld : public SceneSystem {
public:
    explicit Physics2DWorld(Scene& scene);
    ~Physics2DWorld() override;

    // After the 3D world within the same fixed step.
    int order() const override { return 1; }
    void FixedStep(float dt) override;

    Vec2 gravity() const;
    void SetGravity(Vec2 g);

    std::vector<Collider2D*> OverlapBoxAll(Vec2 point, Vec2 size, float angleDeg, LayerSet mask);
    std::vector<Collider2D*> OverlapCircleAll(Vec2 point, float radius, LayerSet mask);

    int bodyCount() const;

    Box2DWorld& box2d() { return *_box2d; }

private:
    std::unique_ptr<Box2DWorld> _box2d;
};

} // namespace meadow
