#pragma once
#include <vector>

#include "engine/core/Math.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/Scene.h"

namespace meadow::test {

// Writes down every OnCollisionEnter it receives; optionally switches its object off on
// the first one (the way a pooled object leaves in its own contact hook).
class ContactRecorder : public Component {
public:
    struct Entry {
        Collider* other;
        GameObject* otherObject;
        Rigidbody* otherBody;
        Collider* own;
        Vec3 point;
        Vec3 normal;
        Vec3 relativeVelocity;
    };
    std::vector<Entry> contacts;
    bool deactivateOnContact = false;
    bool destroyOnContact = false;  // at the end of the frame, as game code does

    void OnCollisionEnter(const Collision& c) override;
    int CountWith(const GameObject* other) const;
};

// The three layers a dummy sheep travels on: "OnlyGround" meets "Ground" and nothing else;
// "DummySheep" meets nothing on "OnlyGround".
struct DummyLayers {
    int ground = 8, dummySheep = 9, onlyGround = 10;
};
DummyLayers SetUpDummyLayers(Scene& scene);

GameObject* AddBox(Scene& scene, const char* name, Vec3 position, Vec3 size, int layer = 0, bool trigger = false);
GameObject* AddSphere(Scene& scene, const char* name, Vec3 position, float radius, int layer = 0, bool trigger = false);
GameObject* AddCapsule(Scene& scene, const char* name, Vec3 position, float radius, float height, int layer = 0,
                       bool trigger = false);
Rigidbody* AddBody(GameObject* go, float mass = 1.f, bool kinematic = false, bool gravity = true);

// Names of the objects of the colliders, in the order given.
std::vector<std::string> NamesOf(const std::vector<Collider*>& colliders);

} // namespace meadow::test
