/*
 * Builds four butterflies and flies them with physics forces and an animated look. Each one is a
 * root object carrying the body, with a look child that holds the two wing hinges. Flutter pulls
 * the body towards its home in the fixed step, and once a frame turns the look along the velocity
 * that results. The body's own rotation is frozen, so which way a butterfly faces is purely a
 * matter of the look's transform.
 */
#include "scenes/meadow/MeadowDecor.h"

#include <cmath>

#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Animator.h"
#include "engine/render/MeshBuilder.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "scenes/meadow/MeadowParts.h"
#include "src/misc/RandomForceOvertime.h"

namespace meadow {

// Works like a spring: the pull grows with the distance from home, so 2 metres away at a spring of
// 2.5 gives 5 metres per second squared. Acceleration mode leaves the mass out of it, so the tiny
// 0.01 mass does not turn the pull into a huge one.
void Flutter::FixedUpdate() {
    Rigidbody* rb = body.get();
    if (!rb) return;
    rb->AddForce((home - transform().position()) * spring, ForceMode::Acceleration);
}

void Flutter::Update() {
    Rigidbody* rb = body.get();
    Transform* t = look.get();
    if (!rb || !t) return;
    const Vec3 v = rb->velocity();
    // Without the vertical part the look stays level while the body climbs or sinks.
    const Vec3 flat(v.x, 0.f, v.z);
    // Below 0.3 the last heading is kept. A slow or purely vertical drift has no useful direction,
    // and turning to it would make the look jitter.
    if (flat.magnitude() > 0.3f) t->SetRotation(Quat::LookRotation(flat.normalized(), Vec3::up()));
}

void BuildButterflies(MeadowContext& c) {
    Scene& scene = c.scene;
    scene.SetLayerName(layers::kDecor, "Decor");
    // The loop covers the layer's pairing with itself too, so butterflies also pass through each
    // other.
    for (int other = 0; other < 32; ++other) scene.SetLayerCollision(layers::kDecor, other, false);

    const Rgba wings[] = {palette::kSunny, palette::kLavender, palette::kPink, palette::kSkyBlue};
    // Over the grass on both sides of the shepherd's start, and further down the meadow.
    const Vec3 homes[] = {{-5.5f, 3.4f, -12.f}, {5.f, 3.6f, -9.5f}, {1.f, 3.2f, -15.f}, {7.f, 3.8f, -17.f}};
    MeshBuilder bodyShape;
    bodyShape.AddCapsule(Vec3::zero(), 0.04f, 0.28f, Rgba(0.25f, 0.2f, 0.22f), Quat::Euler(90.f, 0.f, 0.f), 6, 3);
    const std::shared_ptr<Mesh> bodyMesh = bodyShape.Build("Butterfly Body");
    for (int i = 0; i < 4; ++i) {
        GameObject* fly = scene.CreateObject("Butterfly");
        fly->SetLayer(layers::kDecor);
        fly->transform().SetPosition(homes[i]);
        fly->AddComponent<SphereCollider>([](SphereCollider& s) { s.SetRadius(0.15f); });
        auto* rb = fly->AddComponent<Rigidbody>([](Rigidbody& r) {
            r.SetUseGravity(false);
            r.SetMass(0.01f);
            r.SetDrag(1.6f);
            r.SetFreezeRotation(true);  // the look turns; the body only drifts
        });
        GameObject* look = scene.CreateObject("Butterfly Look", &fly->transform());
        MakeModel(scene, "Butterfly Body", bodyMesh, c.materials.litNoShadow, &look->transform());
        for (float side : {-1.f, 1.f}) {
            GameObject* hinge = scene.CreateObject(side < 0.f ? "WingL" : "WingR", &look->transform());
            MeshBuilder wing;
            // The box is centred 0.17 out and is 0.3 wide, so it spans 0.02 to 0.32 from the
            // hinge. The hinge therefore sits at the wing's root, and the swing flaps the wing
            // instead of spinning it about its middle.
            wing.AddBox({0.17f * side, 0.f, 0.04f}, {0.3f, 0.02f, 0.22f}, wings[i]);
            wing.AddBox({0.13f * side, 0.f, -0.12f}, {0.2f, 0.02f, 0.14f}, wings[i] * Rgba(0.85f, 0.85f, 0.85f, 1.f));
            MakeModel(scene, "Wing", wing, c.materials.litNoShadow, &hinge->transform());
        }
        look->AddComponent<Animator>([&](Animator& a) {
            using M = Animator::PartMotion;
            // The rates are 5.0, 5.6, 6.2 and 6.8, so the four do not beat in step.
            const float rate = 5.f + 0.6f * static_cast<float>(i);
            // The motions name their hinges, so these strings must match the names given above.
            // The opposite axes mirror the swing, which makes both wings rise and fall together.
            a.motions = {M{"WingL", Animator::Motion::Swing, Vec3::forward(), 55.f, rate, 0.f, Animator::Wave::Sine, "", ""},
                         M{"WingR", Animator::Motion::Swing, Vec3::back(), 55.f, rate, 0.f, Animator::Wave::Sine, "", ""}};
        });
        fly->AddComponent<Flutter>([&](Flutter& f) {
            f.body = rb;
            f.look = &look->transform();
            f.home = homes[i];
        });
        fly->AddComponent<RandomForceOvertime>();
    }
}

} // namespace meadow
