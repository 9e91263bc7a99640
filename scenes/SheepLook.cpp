/*
 * Builds a sheep's body out of simple shapes and gives it a walk cycle. Make creates the meshes
 * once, and BuildSheepLook then assembles objects that share those meshes and one material for
 * each sheep. The woolly and shorn bodies both exist from the start, and SetShorn shows one and
 * hides the other, so shearing builds nothing. Object names tie the parts to the animator's
 * motions.
 */
#include "scenes/SheepLook.h"

#include "engine/render/Animator.h"
#include "engine/render/Material.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace meadow {

namespace {
const Rgba kWool{0.96f, 0.95f, 0.9f};
const Rgba kSkin{0.22f, 0.2f, 0.22f};
const Rgba kPink{0.93f, 0.78f, 0.74f};

// The position is relative to `parent`. Mesh and material are shared, so changing either alters
// every sheep made from the same parts.
GameObject* Part(Scene& scene, const char* name, const std::shared_ptr<Mesh>& mesh, const SheepLookParts& parts,
                 Transform* parent, Vec3 localPosition) {
    GameObject* go = scene.CreateObject(name, parent);
    go->transform().SetLocalPosition(localPosition);
    go->AddComponent<MeshFilter>([&](MeshFilter& f) { f.sharedMesh = mesh; });
    go->AddComponent<MeshRenderer>([&](MeshRenderer& r) { r.sharedMaterials = {parts.material}; });
    return go;
}
} // namespace

SheepLookParts SheepLookParts::Make(std::shared_ptr<Material> lit) {
    SheepLookParts p;
    p.material = std::move(lit);

    MeshBuilder wool;
    // The quarter turn about x lays the capsule along z, the way the head faces.
    wool.AddCapsule({0.f, 0.f, 0.f}, 0.45f, 1.5f, kWool, Quat::Euler(90.f, 0.f, 0.f));
    wool.AddSphere({0.f, 0.22f, -0.25f}, 0.38f, kWool);
    wool.AddSphere({0.f, 0.22f, 0.25f}, 0.38f, kWool);
    wool.AddSphere({0.f, 0.3f, 0.55f}, 0.26f, kWool);  // the tuft between the ears
    p.wool = wool.Build("Sheep Wool");

    MeshBuilder shorn;
    // Smaller than the wool in radius (0.3 against 0.45) and length (1.2 against 1.5), so the
    // sheep looks thinner once shorn.
    shorn.AddCapsule({0.f, 0.f, 0.f}, 0.3f, 1.2f, kPink, Quat::Euler(90.f, 0.f, 0.f));
    p.shorn = shorn.Build("Sheep Shorn");

    MeshBuilder head;
    head.AddBox({0.f, 0.f, 0.f}, {0.34f, 0.36f, 0.45f}, kSkin);
    head.AddCone({0.f, 0.02f, 0.3f}, 0.12f, 0.2f, kSkin, Quat::Euler(90.f, 0.f, 0.f));
    head.AddSphere({0.12f, 0.1f, 0.18f}, 0.05f, Rgba::white(), 8, 6);
    head.AddSphere({-0.12f, 0.1f, 0.18f}, 0.05f, Rgba::white(), 8, 6);
    head.AddBox({0.22f, 0.12f, -0.05f}, {0.14f, 0.05f, 0.1f}, kSkin);
    head.AddBox({-0.22f, 0.12f, -0.05f}, {0.14f, 0.05f, 0.1f}, kSkin);
    p.head = head.Build("Sheep Head");

    // Legs hang from their hips, so a swing turns them about the top.
    MeshBuilder leg;
    // Centred at -0.3 with a length of 0.6, the leg runs from 0 down to -0.6. Hips sit at height
    // 0.6, so the feet meet the ground at 0.
    leg.AddCylinder({0.f, -0.3f, 0.f}, 0.08f, 0.6f, kSkin);
    p.leg = leg.Build("Sheep Leg");
    return p;
}

void SheepLook::SetShorn(bool isShorn) const {
    // Either object may be absent; the other is still switched.
    if (wool) wool->SetActive(!isShorn);
    if (shorn) shorn->SetActive(isShorn);
}

SheepLook BuildSheepLook(Scene& scene, Transform* parent, const SheepLookParts& parts, bool shorn) {
    SheepLook look;
    look.root = scene.CreateObject("Sheep Look", parent);
    Transform* root = &look.root->transform();

    // Wool, shorn body and head hang from this object and bob with it. The legs hang from the root
    // instead, so the bob does not lift the feet.
    GameObject* body = scene.CreateObject("Body", root);
    body->transform().SetLocalPosition({0.f, 0.85f, 0.f});
    look.wool = Part(scene, "Wool", parts.wool, parts, &body->transform(), Vec3::zero());
    look.shorn = Part(scene, "Shorn", parts.shorn, parts, &body->transform(), Vec3::zero());
    Part(scene, "Head", parts.head, parts, &body->transform(), {0.f, 0.25f, 0.75f});
    const struct {
        const char* name;
        Vec3 hip;
    } legs[] = {{"LegFL", {0.22f, 0.6f, 0.45f}},
                {"LegFR", {-0.22f, 0.6f, 0.45f}},
                {"LegBL", {0.22f, 0.6f, -0.45f}},
                {"LegBR", {-0.22f, 0.6f, -0.45f}}};
    for (const auto& l : legs) Part(scene, l.name, parts.leg, parts, root, l.hip);
    // Needed even for a woolly sheep, since both bodies have just been created and one must be
    // hidden.
    look.SetShorn(shorn);

    // Each motion's first name must match an object created above, so rename them together. Phases
    // 0 and 0.5 set the two leg pairs half a cycle apart, and "speed" is the parameter WalkPace
    // writes.
    look.animator = look.root->AddComponent<Animator>([](Animator& a) {
        using M = Animator::PartMotion;
        // Diagonal pairs step together; the weight parameter fades the cycle in and out.
        a.motions = {
            M{"LegFL", Animator::Motion::Swing, Vec3::right(), 28.f, 1.8f, 0.f, Animator::Wave::Sine, "speed", ""},
            M{"LegBR", Animator::Motion::Swing, Vec3::right(), 28.f, 1.8f, 0.f, Animator::Wave::Sine, "speed", ""},
            M{"LegFR", Animator::Motion::Swing, Vec3::right(), 28.f, 1.8f, 0.5f, Animator::Wave::Sine, "speed", ""},
            M{"LegBL", Animator::Motion::Swing, Vec3::right(), 28.f, 1.8f, 0.5f, Animator::Wave::Sine, "speed", ""},
            M{"Body", Animator::Motion::Bob, Vec3::up(), 0.06f, 1.8f, 0.f, Animator::Wave::Bounce, "speed", ""},
            M{"Head", Animator::Motion::Swing, Vec3::right(), 6.f, 0.9f, 0.25f, Animator::Wave::Sine, "", ""},
        };
    });
    return look;
}

} // namespace meadow
