/*
 * Builds a low-poly sheep out of primitives and assembles it as a small object tree with a walk
 * cycle. The mesh helpers run twice per part, once with the fine counts and once with the coarse,
 * and the results are kept in one set that every sheep shares. Building a sheep hangs those meshes
 * on new objects under a root, picks the woolly or the shorn body, and attaches an animator that
 * refers to the parts by name. Mesh sizes and object positions depend on each other, so a change
 * to one usually needs a matching change to the other.
 */
#include "scenes/meadow/SheepLook.h"

#include "engine/render/Mesh.h"

#include "engine/render/Animator.h"
#include "engine/render/Material.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace meadow {

namespace {
// Colours go into the mesh vertices, which lets wool, skin and legs share a single material.
const Rgba kWool{0.96f, 0.95f, 0.9f};
const Rgba kSkin{0.22f, 0.2f, 0.22f};
const Rgba kPink{0.93f, 0.78f, 0.74f};

GameObject* Part(Scene& scene, const char* name, const SheepLookParts::Part& part, const SheepLookParts& parts,
                 Transform* parent, Vec3 localPosition) {
    GameObject* go = scene.CreateObject(name, parent);
    go->transform().SetLocalPosition(localPosition);
    // The filter must exist before SetSheepPart runs, which returns without doing anything when it
    // finds none.
    go->AddComponent<MeshFilter>();
    SetSheepPart(*go, part, parts);
    go->AddComponent<MeshRenderer>([&](MeshRenderer& r) { r.sharedMaterials = {parts.material}; });
    return go;
}

// Segments around and rings up of the round shapes, fine and coarse. The fine ones are
// already few: a sheep is rarely more than a tenth of the screen tall.
struct Detail {
    int bodySegments, bodyRings;
    int lumpSegments, lumpRings;
    int eyeSegments, eyeRings;
    int snoutSegments, legSegments;
    bool eyes;  // and ears of their own, and the snout's hidden base
    bool legEnds;  // the far sheep's leg ends are never seen: its hip is in the body, its foot below
};
// The values are positional, so a new field in Detail must be added at the same place in both
// rows.
constexpr Detail kFine{10, 3, 8, 3, 5, 3, 8, 6, true, true};
constexpr Detail kCoarse{8, 2, 6, 3, 4, 2, 6, 4, false, false};

std::shared_ptr<Mesh> Wool(const Detail& d, const char* name) {
    MeshBuilder wool;
    // The quarter turn about x lays the upright capsule along z, the way the sheep faces.
    wool.AddCapsule({0.f, 0.f, 0.f}, 0.45f, 1.5f, kWool, Quat::Euler(90.f, 0.f, 0.f), d.bodySegments, d.bodyRings);
    // The two lumps top out at 0.22 + 0.38 = 0.6, above the capsule's 0.45, and so form the back.
    wool.AddSphere({0.f, 0.22f, -0.25f}, 0.38f, kWool, d.lumpSegments, d.lumpRings);
    wool.AddSphere({0.f, 0.22f, 0.25f}, 0.38f, kWool, d.lumpSegments, d.lumpRings);
    // Being part of the wool mesh, the tuft disappears with the fleece when the sheep is shorn.
    wool.AddSphere({0.f, 0.3f, 0.55f}, 0.26f, kWool, d.lumpSegments, d.lumpRings);  // the tuft between the ears
    return wool.Build(name);
}

// Centred like the wool but slimmer (radius 0.3 against 0.45), so swapping the two leaves the body
// in place.
std::shared_ptr<Mesh> Shorn(const Detail& d, const char* name) {
    MeshBuilder shorn;
    shorn.AddCapsule({0.f, 0.f, 0.f}, 0.3f, 1.2f, kPink, Quat::Euler(90.f, 0.f, 0.f), d.bodySegments, d.bodyRings);
    return shorn.Build(name);
}

std::shared_ptr<Mesh> Head(const Detail& d, const char* name) {
    MeshBuilder head;
    head.AddBox({0.f, 0.f, 0.f}, {0.34f, 0.36f, 0.45f}, kSkin);
    // The snout's base lies inside the head.
    head.AddCone({0.f, 0.02f, 0.3f}, 0.12f, 0.2f, kSkin, Quat::Euler(90.f, 0.f, 0.f), d.snoutSegments, d.eyes);
    if (d.eyes) {
        head.AddSphere({0.12f, 0.1f, 0.18f}, 0.05f, Rgba::white(), d.eyeSegments, d.eyeRings);
        head.AddSphere({-0.12f, 0.1f, 0.18f}, 0.05f, Rgba::white(), d.eyeSegments, d.eyeRings);
        // Each ear runs from 0.15 to 0.29 off the centre, its root sunk 0.02 into the head's side
        // at 0.17. The coarse bar, 0.58 wide, ends at the same 0.29; change them together.
        head.AddBox({0.22f, 0.12f, -0.05f}, {0.14f, 0.05f, 0.1f}, kSkin);
        head.AddBox({-0.22f, 0.12f, -0.05f}, {0.14f, 0.05f, 0.1f}, kSkin);
    } else {
        // Far off, both ears are one bar through the head: the same outline, half the faces.
        head.AddBox({0.f, 0.12f, -0.05f}, {0.58f, 0.05f, 0.1f}, kSkin);
    }
    return head.Build(name);
}

// Legs hang from their hips, so a swing turns them about the top.
std::shared_ptr<Mesh> Leg(const Detail& d, const char* name) {
    MeshBuilder leg;
    // Centred half its length down, the leg spans 0 to -0.6.
    leg.AddCylinder({0.f, -0.3f, 0.f}, 0.08f, 0.6f, kSkin, Quat::identity(), d.legSegments, d.legEnds);
    return leg.Build(name);
}
} // namespace

// The threshold is worked out here and stored in the filter, so a later change to
// `parts.coarseBelowPixels` needs another call.
void SetSheepPart(GameObject& go, const SheepLookParts::Part& part, const SheepLookParts& parts) {
    auto* f = go.GetComponent<MeshFilter>();
    if (!f) return;
    f->sharedMesh = part.mesh;
    f->coarseMesh = part.coarse;
    // The wool is the yardstick for every part, even on a shorn sheep. With the default 70 pixels,
    // a part half the wool's size switches at 35. Without a wool mesh the size is 0, and the check
    // below avoids the division and stores 0.
    const float body = parts.wool.mesh ? parts.wool.mesh->bounds().extents.magnitude() : 0.f;
    f->coarseBelowPixels =
        part.coarse && part.mesh && body > 0.f ? parts.coarseBelowPixels * part.mesh->bounds().extents.magnitude() / body : 0.f;
}

SheepLookParts SheepLookParts::Make(std::shared_ptr<Material> lit) {
    SheepLookParts p;
    p.material = std::move(lit);
    p.wool = {Wool(kFine, "Sheep Wool"), Wool(kCoarse, "Sheep Wool Coarse")};
    p.shorn = {Shorn(kFine, "Sheep Shorn"), Shorn(kCoarse, "Sheep Shorn Coarse")};
    p.head = {Head(kFine, "Sheep Head"), Head(kCoarse, "Sheep Head Coarse")};
    p.leg = {Leg(kFine, "Sheep Leg"), Leg(kCoarse, "Sheep Leg Coarse")};
    return p;
}

// The body is counted as wool, so the shorn mesh never enters the sum. A missing mesh counts as 0;
// a missing coarse one does not fall back to the fine.
int SheepLookParts::TriangleCount(bool coarse) const {
    auto n = [coarse](const Part& p) {
        const Mesh* m = coarse ? p.coarse.get() : p.mesh.get();
        return m ? m->TriangleCount(0) : 0;
    };
    return n(wool) + n(head) + 4 * n(leg);
}

// Const because only the pointed-to objects change; a null pointer is skipped.
void SheepLook::SetShorn(bool isShorn) const {
    if (wool) wool->SetActive(!isShorn);
    if (shorn) shorn->SetActive(isShorn);
}

SheepLook BuildSheepLook(Scene& scene, Transform* parent, const SheepLookParts& parts, bool shorn) {
    SheepLook look;
    look.root = scene.CreateObject("Sheep Look", parent);
    Transform* root = &look.root->transform();

    GameObject* body = scene.CreateObject("Body", root);
    // The wool's underside is at 0.85 - 0.45 = 0.4, below the hips at 0.6, so it hides the tops of
    // the legs.
    body->transform().SetLocalPosition({0.f, 0.85f, 0.f});
    look.wool = Part(scene, "Wool", parts.wool, parts, &body->transform(), Vec3::zero());
    look.shorn = Part(scene, "Shorn", parts.shorn, parts, &body->transform(), Vec3::zero());
    // The head hangs from the body and bobs with it, while the legs hang from the root and keep
    // their height.
    Part(scene, "Head", parts.head, parts, &body->transform(), {0.f, 0.25f, 0.75f});
    // Hips at 0.6 match the leg's length and put the feet at the root's origin. The animator's
    // motions use these same names, so rename in both places.
    const struct {
        const char* name;
        Vec3 hip;
    } legs[] = {{"LegFL", {0.22f, 0.6f, 0.45f}},
                {"LegFR", {-0.22f, 0.6f, 0.45f}},
                {"LegBL", {0.22f, 0.6f, -0.45f}},
                {"LegBR", {-0.22f, 0.6f, -0.45f}}};
    for (const auto& l : legs) Part(scene, l.name, parts.leg, parts, root, l.hip);
    look.SetShorn(shorn);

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
