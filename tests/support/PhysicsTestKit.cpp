/*
 * Sets up physics scenes from boxes, spheres, capsules and bodies, and records the contacts they
 * make. A shape helper returns the object with its collider, which AddBody can then give a
 * rigidbody. SetUpDummyLayers changes the collision table of the scene it is given, so objects on
 * those layers depend on it.
 */
#include "tests/support/PhysicsTestKit.h"

#include "engine/scene/GameObject.h"

namespace meadow::test {

void ContactRecorder::OnCollisionEnter(const Collision& c) {
    // The entry is stored before either flag acts, so the contact that removes the object is still
    // counted.
    contacts.push_back({c.collider, c.gameObject, c.rigidbody, c.thisCollider, c.point, c.normal, c.relativeVelocity});
    if (deactivateOnContact) gameObject().SetActive(false);
    if (destroyOnContact) scene().Destroy(&gameObject());
}

int ContactRecorder::CountWith(const GameObject* other) const {
    int n = 0;
    // Counts contacts, not distinct objects: touching the same one twice gives 2. Only addresses
    // are compared, so an object destroyed since is not dereferenced here.
    for (auto& e : contacts) n += e.otherObject == other ? 1 : 0;
    return n;
}

DummyLayers SetUpDummyLayers(Scene& scene) {
    DummyLayers l;
    scene.SetLayerName(l.ground, "Ground");
    scene.SetLayerName(l.dummySheep, "DummySheep");
    scene.SetLayerName(l.onlyGround, "OnlyGround");
    // Writes the whole row for layer 10: true for 8, false for the other 31, itself included.
    // Pairs without layer 10 keep their setting, so 9 against 8 is untouched.
    for (int other = 0; other < 32; ++other) scene.SetLayerCollision(l.onlyGround, other, other == l.ground);
    return l;
}

GameObject* AddBox(Scene& scene, const char* name, Vec3 position, Vec3 size, int layer, bool trigger) {
    GameObject* go = scene.CreateObject(name);
    go->SetLayer(layer);
    go->transform().SetPosition(position);
    go->AddComponent<BoxCollider>([&](BoxCollider& b) {
        b.SetSize(size);
        b.SetTrigger(trigger);
    });
    return go;
}

GameObject* AddSphere(Scene& scene, const char* name, Vec3 position, float radius, int layer, bool trigger) {
    GameObject* go = scene.CreateObject(name);
    go->SetLayer(layer);
    go->transform().SetPosition(position);
    go->AddComponent<SphereCollider>([&](SphereCollider& s) {
        s.SetRadius(radius);
        s.SetTrigger(trigger);
    });
    return go;
}

GameObject* AddCapsule(Scene& scene, const char* name, Vec3 position, float radius, float height, int layer,
                       bool trigger) {
    GameObject* go = scene.CreateObject(name);
    go->SetLayer(layer);
    go->transform().SetPosition(position);
    go->AddComponent<CapsuleCollider>([&](CapsuleCollider& c) {
        c.SetRadius(radius);
        c.SetHeight(height);
        c.SetTrigger(trigger);
    });
    return go;
}

Rigidbody* AddBody(GameObject* go, float mass, bool kinematic, bool gravity) {
    return go->AddComponent<Rigidbody>([&](Rigidbody& rb) {
        rb.SetMass(mass);
        rb.SetKinematic(kinematic);
        rb.SetUseGravity(gravity);
    });
}

std::vector<std::string> NamesOf(const std::vector<Collider*>& colliders) {
    std::vector<std::string> out;
    // Each pointer is dereferenced, so the list must hold no nulls; an object with two colliders
    // listed appears twice.
    for (Collider* c : colliders) out.push_back(c->gameObject().name);
    return out;
}

} // namespace meadow::test
