#pragma once
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace meadow {

class Physics2DWorld;
namespace detail {
struct Body2DEntry;
}

enum class RigidbodyType2D { Dynamic, Kinematic, Static };
enum class ForceMode2D { Force, Impulse };

// A 2D body in the x-y plane of its transform. Dynamic bodies write x, y and the rotation
// about z back after every step (z stays); moving the transform from code teleports the
// body. Kinematic bodies move by their velocity and push dynamic ones; static ones stay.
class Rigidbody2D : public Component {
public:
    ~Rigidbody2D() override;

    RigidbodyType2D bodyType() const { return _type; }
    void SetBodyType(RigidbodyType2D type);

    // Units per second.
    Vec2 velocity() const;
    void SetVelocity(Vec2 v);
    // Degrees per second, counter-clockwise.
    float angularVelocity() const;
    void SetAngularVelocity(float degreesPerSecond);

    float gravityScale() const { return _gravityScale; }
    void SetGravityScale(float scale);

    // Positive and finite; anything else is refused with a diagnostic.
    float mass() const { return _mass; }
    void SetMass(float mass);

    float drag() const { return _drag; }
    void SetDrag(float drag);
    float angularDrag() const { return _angularDrag; }
    void SetAngularDrag(float drag);

    bool freezeRotation() const { return _freezeRotation; }
    void SetFreezeRotation(bool freeze);

    Vec2 position() const;
    // Degrees about z.
    float rotation() const;

    void AddForce(Vec2 force, ForceMode2D mode = ForceMode2D::Force);
    // Moves there in the next step (a kinematic body sweeps, a dynamic one jumps).
    void MovePosition(Vec2 position);

    bool IsSleeping() const;
    void WakeUp();

    void OnEnable() override;
    void OnDisable() override;

    detail::Body2DEntry* physicsEntry() const { return _entry; }

private:
    friend class Box2DWorld;
    RigidbodyType2D _type = RigidbodyType2D::Dynamic;
    float _gravityScale = 1.f;
    float _mass = 1.f;
    float _drag = 0.f;
    float _angularDrag = 0.05f;
    bool _freezeRotation = false;
    Vec2 _velocity;
    float _angularVelocity = 0.f;
    Physics2DWorld* _world = nullptr;
    detail::Body2DEntry* _entry = nullptr;
};

} // namespace meadow
