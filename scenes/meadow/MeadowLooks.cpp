/*
 * Builds the meadow's figures, buildings and icons in code: shapes are gathered in a MeshBuilder,
 * turned into a mesh and hung on a scene object by MakeModel. MeadowMaterials::Make has to run
 * first, since the builders draw on its result, and sheep also need MeadowSheepParts so that they
 * can share one set of meshes. Fixed pieces of a model are merged into one mesh, while parts that
 * move or get switched have objects of their own, many of them handed back to the caller. Empty
 * child objects mark the places and directions that other code works from.
 */
#include "scenes/meadow/MeadowLooks.h"

#include <cmath>
#include <span>

#include "engine/render/Animator.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "src/misc/LookAtCameraConstantRotation.h"

namespace meadow {

using namespace palette;

namespace {
const Quat kLying = Quat::Euler(90.f, 0.f, 0.f);  // a y-standing shape turned to lie along z
} // namespace

MeadowMaterials MeadowMaterials::Make() {
    MeadowMaterials m;
    m.lit = Material::Create("Lit");
    m.lit->name = "Meadow Lit";
    // A copy, so that switching off its shadow pass below leaves `lit` casting shadows.
    m.litNoShadow = Material::Instantiate(*m.lit);
    m.litNoShadow->name = "Meadow Lit Unshadowed";
    m.litNoShadow->SetShaderPassEnabled("ShadowCaster", false);
    m.glass = Material::Create("Lit");
    m.glass->name = "Meadow Glass";
    m.glass->SetTransparent(true);
    m.glass->SetShaderPassEnabled("ShadowCaster", false);
    return m;
}

// Builds a new mesh on each call and names it after the object. To put one mesh on many objects,
// build it once and use the other overload.
GameObject* MakeModel(Scene& scene, const char* name, const MeshBuilder& shape, const std::shared_ptr<Material>& material,
                      Transform* parent, Vec3 localPosition) {
    return MakeModel(scene, name, shape.Build(name), material, parent, localPosition);
}

GameObject* MakeModel(Scene& scene, const char* name, std::shared_ptr<Mesh> mesh,
                      const std::shared_ptr<Material>& material, Transform* parent, Vec3 localPosition) {
    GameObject* go = scene.CreateObject(name, parent);
    go->transform().SetLocalPosition(localPosition);
    // The mesh came in by value, so moving it out here does not empty the caller's pointer.
    go->AddComponent<MeshFilter>([&](MeshFilter& f) { f.sharedMesh = std::move(mesh); });
    go->AddComponent<MeshRenderer>([&](MeshRenderer& r) { r.sharedMaterials = {material}; });
    return go;
}

// Holds meshes rather than scene objects: one result serves many sheep, each of which gets its own
// objects from BuildMeadowSheepLook.
MeadowSheepParts MeadowSheepParts::Make(const MeadowMaterials& materials) {
    MeadowSheepParts p;
    p.look = SheepLookParts::Make(materials.litNoShadow);
    MeshBuilder shadow;
    // Seen only from above: the top of a flat disc, not a cylinder's sides and underside.
    shadow.AddDisc({0.f, 0.005f, 0.f}, 0.55f, Rgba(0.1f, 0.2f, 0.08f, 0.35f), Quat::identity(), 14);
    p.shadow = shadow.Build("Shadow");
    // Red shears over the head: this one is ready for the machines.
    MeshBuilder scissors;
    // The two blades cross at their middles. Each is 0.6 long and tilted 30 degrees, so the lower
    // ends come out near x = 0.15 and y = -0.26 on either side, which is where the two finger
    // rings below are placed.
    scissors.AddBox({0.f, 0.f, 0.f}, {0.1f, 0.6f, 0.1f}, kCoral, Quat::Euler(0.f, 0.f, 30.f));
    scissors.AddBox({0.f, 0.f, 0.f}, {0.1f, 0.6f, 0.1f}, kCoral, Quat::Euler(0.f, 0.f, -30.f));
    scissors.AddSphere({0.17f, -0.3f, 0.f}, 0.12f, kCoral, 8, 5);
    scissors.AddSphere({-0.17f, -0.3f, 0.f}, 0.12f, kCoral, 8, 5);
    p.scissors = scissors.Build("Scissors");
    return p;
}

// Fills woolLayers in order of fullness: shorn, 0.78, 0.9, then the full wool. The index is the
// stage, so keep this order when adding one. On return just the first stage is active, and whoever
// changes the stage has to switch the old one off as well as the new one on.
MeadowSheepLook BuildMeadowSheepLook(Scene& scene, Transform* parent, const MeadowSheepParts& parts,
                                     const MeadowMaterials& materials) {
    MeadowSheepLook m;
    m.look = BuildSheepLook(scene, parent, parts.look, false);
    // The shared look's woolly body is the full stage; thinner copies of it are the stages
    // between, and its shorn body is the empty one.
    Transform* body = m.look.wool->transform().parent();
    m.look.shorn->SetActive(false);
    m.woolLayers.push_back(m.look.shorn);
    for (float scale : {0.78f, 0.9f}) {
        GameObject* stage = scene.CreateObject("Wool Stage", body);
        // The length shrinks slightly less than the width and height: at 0.78 it is 0.95 * 0.78 +
        // 0.05 = 0.791, and at 0.9 it is 0.905. The full wool is enlarged below to 1.08 and 1.05,
        // so each stage is visibly bigger than the one before.
        stage->transform().SetLocalScale({scale, scale, 0.95f * scale + 0.05f});
        stage->AddComponent<MeshFilter>();
        SetSheepPart(*stage, parts.look.wool, parts.look);
        stage->AddComponent<MeshRenderer>([&](MeshRenderer& r) { r.sharedMaterials = {parts.look.material}; });
        stage->SetActive(false);
        m.woolLayers.push_back(stage);
    }
    m.look.wool->transform().SetLocalScale({1.08f, 1.08f, 1.05f});
    m.woolLayers.push_back(m.look.wool);
    m.look.wool->SetActive(false);
    // The front layer is the shorn body switched off above, so a new sheep starts without wool.
    m.woolLayers.front()->SetActive(true);
    // Taken by reference so that the change reaches the animator's own list. From here on one
    // parameter sets the pace of all the sheep's motions.
    for (Animator::PartMotion& motion : m.look.animator->motions) motion.rateParameter = "AnimationMultiplier";

    // Hung on the parent rather than on the animated look, so it stays flat on the ground. The
    // stretch below turns the 0.55 disc into an oval reaching 0.77 along the body.
    m.shadow = MakeModel(scene, "Shadow", parts.shadow, materials.glass, parent, {0.f, 0.02f, 0.f});
    m.shadow->transform().SetLocalScale({1.f, 1.f, 1.4f});
    m.scissors = MakeModel(scene, "Scissors", parts.scissors, materials.litNoShadow, parent, {0.f, 2.1f, 0.f});
    // Shown to the player, not to the way the sheep walks: it keeps facing the camera.
    m.scissors->AddComponent<LookAtCameraConstantRotation>();
    m.scissors->SetActive(false);
    return m;
}

// The Animator sits on the root and finds its parts by name. The torso and both arms hang under
// "Body", so its bob carries them along, bucket included, while the legs hang on the root and keep
// their height. Each limb's mesh is built downwards from its object's origin, which makes that
// origin the shoulder or hip the limb swings about.
ShepherdLook BuildShepherdLook(Scene& scene, Transform* parent, const MeadowMaterials& materials) {
    const Rgba overalls(0.3f, 0.5f, 0.86f), shirt(0.96f, 0.55f, 0.45f), skin(0.97f, 0.8f, 0.66f),
        hat(0.96f, 0.82f, 0.45f), boots(0.36f, 0.24f, 0.16f);
    ShepherdLook look;
    GameObject* root = scene.CreateObject("Shepherd Look", parent);

    GameObject* body = scene.CreateObject("Body", &root->transform());
    MeshBuilder torso;
    torso.AddCapsule({0.f, 1.25f, 0.f}, 0.36f, 1.1f, overalls);
    torso.AddSphere({0.f, 1.55f, 0.f}, 0.4f, shirt);
    torso.AddSphere({0.f, 2.15f, 0.f}, 0.3f, skin);
    torso.AddSphere({0.1f, 2.2f, 0.27f}, 0.045f, Rgba(0.15f, 0.12f, 0.12f), 6, 4);
    torso.AddSphere({-0.1f, 2.2f, 0.27f}, 0.045f, Rgba(0.15f, 0.12f, 0.12f), 6, 4);
    torso.AddCylinder({0.f, 2.36f, 0.f}, 0.55f, 0.05f, hat, Quat::identity(), 20);
    torso.AddCylinder({0.f, 2.5f, 0.f}, 0.28f, 0.26f, hat);
    torso.AddCylinder({0.f, 2.42f, 0.f}, 0.29f, 0.06f, kCoral);
    MakeModel(scene, "Torso", torso, materials.lit, &body->transform());

    MeshBuilder arm;
    arm.AddCapsule({0.f, -0.32f, 0.f}, 0.11f, 0.7f, shirt);
    arm.AddSphere({0.f, -0.68f, 0.f}, 0.12f, skin, 8, 6);
    // Kept because the bucket and its wool are hung on this arm and have to swing with it.
    GameObject* armL = MakeModel(scene, "ArmL", arm, materials.lit, &body->transform(), {0.47f, 1.75f, 0.f});
    MakeModel(scene, "ArmR", arm, materials.lit, &body->transform(), {-0.47f, 1.75f, 0.f});

    // The bucket hangs from his left hand; its wool shows while he carries some.
    MeshBuilder bucket;
    // The pail is 0.36 tall around -0.95, so its top is at -0.77, where the rim goes. That is just
    // below the hand at -0.68.
    bucket.AddCylinder({0.f, -0.95f, 0.f}, 0.24f, 0.36f, kSteel);
    bucket.AddCylinder({0.f, -0.77f, 0.f}, 0.26f, 0.04f, Rgba(0.6f, 0.62f, 0.66f));
    MakeModel(scene, "Bucket", bucket, materials.lit, &armL->transform());
    MeshBuilder wool;
    // This ball reaches from -0.94 up to -0.50, so the wool heaps well above the rim at -0.77.
    wool.AddSphere({0.f, -0.72f, 0.f}, 0.22f, kWool, 10, 6);
    wool.AddSphere({0.1f, -0.62f, 0.06f}, 0.14f, kWool, 8, 5);
    // Despite its name, the `bucket` field is the wool inside; switching it leaves the pail itself
    // in view.
    look.bucket = MakeModel(scene, "Bucket Wool", wool, materials.lit, &armL->transform());
    look.bucket->SetActive(false);
    // Placed on the root and not on an arm, so the target neither swings nor bobs while he walks.
    look.hand = &scene.CreateObject("Reward Target", &root->transform())->transform();
    look.hand->SetLocalPosition({0.f, 1.6f, 0.f});

    MeshBuilder leg;
    // With the hip at 0.78 and the boot's underside at -0.72 - 0.07 = -0.79, the sole ends up
    // level with the ground to within a centimetre.
    leg.AddCapsule({0.f, -0.35f, 0.f}, 0.14f, 0.75f, overalls);
    leg.AddBox({0.f, -0.72f, 0.06f}, {0.24f, 0.14f, 0.36f}, boots);
    MakeModel(scene, "LegL", leg, materials.lit, &root->transform(), {0.18f, 0.78f, 0.f});
    MakeModel(scene, "LegR", leg, materials.lit, &root->transform(), {-0.18f, 0.78f, 0.f});

    look.animator = root->AddComponent<Animator>([](Animator& a) {
        using M = Animator::PartMotion;
        using A = Animator::Motion;
        using W = Animator::Wave;
        // A phase of 0.5 is half a cycle, so the legs alternate and each arm moves with the leg on
        // the other side. The left arm swings 12 degrees against the right arm's 24, because it
        // carries the bucket. The part names must match the objects created above.
        a.motions = {
            M{"LegL", A::Swing, Vec3::right(), 32.f, 1.7f, 0.f, W::Sine, "speed", ""},
            M{"LegR", A::Swing, Vec3::right(), 32.f, 1.7f, 0.5f, W::Sine, "speed", ""},
            M{"ArmL", A::Swing, Vec3::right(), 12.f, 1.7f, 0.5f, W::Sine, "speed", ""},
            M{"ArmR", A::Swing, Vec3::right(), 24.f, 1.7f, 0.f, W::Sine, "speed", ""},
            M{"Body", A::Bob, Vec3::up(), 0.07f, 1.7f, 0.f, W::Bounce, "speed", ""},
        };
    });
    // Hung on the parent beside the look, so the walk's motions do not reach it.
    MeshBuilder ring;  // marks the player's figure among the herd
    ring.AddCylinder(Vec3::zero(), 0.75f, 0.01f, Rgba(1.f, 1.f, 1.f, 0.55f), Quat::identity(), 28);
    MakeModel(scene, "Player Ring", ring, materials.glass, parent, {0.f, 0.03f, 0.f});
    return look;
}

void BuildHouseLook(Scene& scene, Transform* parent, const MeadowMaterials& materials) {
    MeshBuilder house;
    // The walls stand on y = 0, and the front is the side towards -z, with its face at z = -2.
    house.AddBox({0.f, 1.6f, 0.f}, {5.f, 3.2f, 4.f}, kCream);
    // A pitched roof from two slabs, and a chimney.
    house.AddBox({0.f, 3.9f, 1.05f}, {5.6f, 0.25f, 2.75f}, kCoral, Quat::Euler(-38.f, 0.f, 0.f));
    house.AddBox({0.f, 3.9f, -1.05f}, {5.6f, 0.25f, 2.75f}, kCoral, Quat::Euler(38.f, 0.f, 0.f));
    house.AddBox({0.f, 3.9f, 0.f}, {4.9f, 1.6f, 0.1f}, kCream);
    house.AddBox({1.5f, 4.6f, 0.6f}, {0.5f, 1.2f, 0.5f}, kDarkWood);
    // Set at -2.02 and 0.08 thick, the door sinks 0.02 into the wall and stands 0.06 proud of it.
    // That leaves no gap and no two faces in the same plane, which would flicker.
    house.AddBox({0.f, 1.f, -2.02f}, {1.1f, 2.f, 0.08f}, kDarkWood);
    house.AddSphere({0.35f, 1.f, -2.08f}, 0.07f, kSunny, 6, 4);
    for (float x : {-1.65f, 1.65f}) {
        // The pane, the bar and the flower box end at -2.05, -2.07 and about -2.25, each further
        // out than the last, so none is swallowed by the one behind.
        house.AddBox({x, 1.9f, -2.02f}, {1.f, 0.9f, 0.06f}, kSkyBlue);
        house.AddBox({x, 1.9f, -2.05f}, {1.1f, 0.1f, 0.04f}, kCream);
        house.AddBox({x, 1.35f, -2.12f}, {1.2f, 0.2f, 0.25f}, kPink);  // a flower box
    }
    MakeModel(scene, "House Model", house, materials.lit, parent);
}

void BuildStallLook(Scene& scene, Transform* parent, const MeadowMaterials& materials, Rgba awning) {
    MeshBuilder stall;
    stall.AddBox({0.f, 0.55f, 0.f}, {3.4f, 1.1f, 1.6f}, kWood);
    stall.AddBox({0.f, 1.14f, -0.1f}, {3.6f, 0.12f, 1.9f}, kDarkWood);
    for (float x : {-1.6f, 1.6f})
        for (float z : {-0.8f, 0.8f}) stall.AddCylinder({x, 1.6f, z}, 0.08f, 3.2f, kDarkWood, Quat::identity(), 8);
    // A striped awning.
    for (int i = 0; i < 6; ++i) {
        // The centres run from -1.5 to 1.5 in steps of 0.6, the width of a strip, so the six
        // strips meet edge to edge and span 3.6, as wide as the counter top. Even strips take the
        // caller's colour, starting with the first.
        const float x = -1.5f + 0.6f * static_cast<float>(i);
        stall.AddBox({x, 3.1f, -0.1f}, {0.6f, 0.14f, 2.1f}, i % 2 ? kCream : awning, Quat::Euler(-12.f, 0.f, 0.f));
    }
    MakeModel(scene, "Stall Model", stall, materials.lit, parent);
}

// Returns the wool pile's transform for the machine to scale; the pile is an object of its own so
// that scaling leaves the machine alone. The stackHeight must be above zero, because the pile's
// size is divided by it.
Transform* BuildShavingMachineLook(Scene& scene, Transform* parent, const MeadowMaterials& materials,
                                   float stackHeight) {
    MeshBuilder machine;
    machine.AddBox({0.f, 0.3f, 0.f}, {3.2f, 0.6f, 2.6f}, kSkyBlue);
    machine.AddBox({0.f, 0.62f, 0.f}, {3.3f, 0.08f, 2.7f}, kSunny);
    // A bin with low walls that the wool piles up in.
    machine.AddBox({0.f, 0.9f, 1.2f}, {3.f, 0.6f, 0.15f}, kSkyBlue);
    // The side walls and the back wall above leave the -z side open.
    machine.AddBox({1.45f, 0.9f, 0.f}, {0.15f, 0.6f, 2.4f}, kSkyBlue);
    machine.AddBox({-1.45f, 0.9f, 0.f}, {0.15f, 0.6f, 2.4f}, kSkyBlue);
    machine.AddCylinder({-1.2f, 1.4f, 1.1f}, 0.14f, 1.6f, kSteel);
    machine.AddSphere({-1.2f, 2.25f, 1.1f}, 0.22f, kSunny, 10, 6);
    MakeModel(scene, "Shaving Machine Model", machine, materials.lit, parent);

    GameObject* stack = scene.CreateObject("Wool Stack", parent);
    // This is the top of the yellow plate, 0.62 + 0.04. The pile's mesh starts at its own y = 0,
    // so scaling makes it grow up from the plate and never sink through it.
    stack->transform().SetLocalPosition({0.f, 0.66f, 0.f});
    MeshBuilder wool;
    // The machine scales the stack's y from 0 (empty) to stackHeight (full), so the pile is
    // built 1.5 / stackHeight tall and stands 1.5 high when full.
    const float u = 1.5f / stackHeight;
    // For a stackHeight of 3, u is 0.5, and a full scale of 3 brings the pile to 1.5. The wider
    // slab below covers 0.7 u to u, so it ends level with this box and forms a bulging top.
    wool.AddBox({0.f, 0.5f * u, 0.f}, {2.7f, u, 2.3f}, kWool);
    wool.AddBox({0.f, 0.85f * u, 0.f}, {2.9f, 0.3f * u, 2.5f}, Rgba(0.93f, 0.92f, 0.87f));
    stack->AddComponent<MeshFilter>([&](MeshFilter& f) { f.sharedMesh = wool.Build("Wool Stack"); });
    stack->AddComponent<MeshRenderer>([&](MeshRenderer& r) { r.sharedMaterials = {materials.lit}; });
    return &stack->transform();
}

// The throat hangs on the pivot and follows the tube wherever it aims. The tank's spawn point and
// the shoot-out point hang on the parent and stay put.
SuckerLook BuildSuckerLook(Scene& scene, Transform* parent, const MeadowMaterials& materials) {
    SuckerLook look;
    MeshBuilder base;
    base.AddBox({0.f, 0.55f, 0.f}, {2.8f, 1.1f, 2.8f}, kMint);
    base.AddBox({0.f, 1.12f, 0.f}, {2.9f, 0.06f, 2.9f}, kSunny);
    base.AddCylinder({0.f, 3.5f, 0.f}, 1.15f, 0.12f, kSteel);  // the tank's lid
    base.AddCylinder({0.f, 1.2f, 0.f}, 1.15f, 0.12f, kSteel);
    // The outlet chute slants down towards the meadow.
    base.AddBox({0.f, 0.8f, -1.8f}, {0.9f, 0.12f, 1.2f}, kSteel, Quat::Euler(25.f, 0.f, 0.f));
    base.AddBox({0.45f, 0.95f, -1.8f}, {0.08f, 0.3f, 1.2f}, kMint, Quat::Euler(25.f, 0.f, 0.f));
    base.AddBox({-0.45f, 0.95f, -1.8f}, {0.08f, 0.3f, 1.2f}, kMint, Quat::Euler(25.f, 0.f, 0.f));
    MakeModel(scene, "Sucker Base", base, materials.lit, parent);
    MeshBuilder tank;
    // Spans 1.25 to 3.45, while the two steel discs cover 1.14 to 1.26 and 3.44 to 3.56, so the
    // glass runs slightly into both and shows no gap. It is a model apart from the base because it
    // needs the see-through material.
    tank.AddCylinder({0.f, 2.35f, 0.f}, 1.1f, 2.2f, kGlass, Quat::identity(), 24);
    MakeModel(scene, "Glass Tank", tank, materials.glass, parent);

    // The tube swivels on its pivot above the lid; the machine turns the pivot's forward
    // towards the sheep it is after, so the tube runs along +z to a wide mouth.
    GameObject* pivot = scene.CreateObject("Tube Pivot", parent);
    pivot->transform().SetLocalPosition({0.f, 3.75f, 0.f});
    MeshBuilder tube;
    tube.AddSphere(Vec3::zero(), 0.42f, kSunny, 12, 8);
    // The cylinder is centred half its length out, so it starts at the pivot and ends at z = 3.2.
    tube.AddCylinder({0.f, 0.f, 1.6f}, 0.26f, 3.2f, kSteel, kLying);
    for (float z : {0.8f, 1.6f, 2.4f}) tube.AddCylinder({0.f, 0.f, z}, 0.3f, 0.1f, Rgba(0.62f, 0.64f, 0.68f), kLying);
    // Turned by -90 degrees the cone's tip points back along the tube and its wide end faces
    // outwards. It starts at 3.05, inside the tube's end, and opens at 3.55, just past the throat
    // at 3.5.
    tube.AddCone({0.f, 0.f, 3.3f}, 0.55f, 0.5f, kSunny, Quat::Euler(-90.f, 0.f, 0.f));
    MakeModel(scene, "Tube", tube, materials.lit, &pivot->transform());
    look.tubePivot = &pivot->transform();
    look.tubeThroat = &scene.CreateObject("Tube Throat", &pivot->transform())->transform();
    look.tubeThroat->SetLocalPosition({0.f, 0.f, 3.5f});
    look.tankSpawnPoint = &scene.CreateObject("Glass Tank Spawn Point", parent)->transform();
    // Inside the glass, in its upper part.
    look.tankSpawnPoint->SetLocalPosition({0.f, 2.8f, 0.f});
    look.shootOutPoint = &scene.CreateObject("Sheep Shoot Out Point", parent)->transform();
    look.shootOutPoint->SetLocalPosition({0.f, 1.6f, -2.6f});
    // Forward points out over the meadow and upwards, by 0.5 for each 1 along, or about 27
    // degrees.
    look.shootOutPoint->SetLocalRotation(Quat::LookRotation(Vec3(0.f, 0.5f, -1.f).normalized(), Vec3::up()));
    return look;
}

namespace {
// Ripples for the washer's water: soft light and dark bands across the flow, repeating.
std::shared_ptr<Texture2D> RippleTexture() {
    constexpr int kSize = 32;
    auto t = Texture2D::Create(kSize, kSize);
    t->name = "Washer Ripples";
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const float u = static_cast<float>(x) / kSize, v = static_cast<float>(y) / kSize;
            // Across v from 0 to 1 the outer sine runs through two whole cycles, giving two light
            // and two dark bands, and the inner sine bends them by up to 0.08 over one cycle of u.
            // Whole cycles both ways make opposite edges match, so the texture repeats without a
            // seam. Keep these multipliers whole if the pattern is changed.
            const float wave = std::sin((v + 0.08f * std::sin(u * 2.f * math::kPi)) * 4.f * math::kPi);
            // Ranges from 0.64 to 1. Blue is held at 1 below, so the dark bands turn bluish
            // instead of grey.
            const float light = 0.82f + 0.18f * wave;
            t->SetPixel(x, y, Rgba(light, light, 1.f, 1.f));
        }
    t->Apply();
    return t;
}
} // namespace

// The tub lies along x. The start, shave and end points run from +x to -x, with the shave point in
// the middle under the shower arch, all 0.1 above the water's surface.
WasherLook BuildWasherLook(Scene& scene, Transform* parent, const MeadowMaterials& materials) {
    WasherLook look;
    // An open tub on a pink base, so the sheep is seen wading through it from above, with a
    // shower arch over the middle and a ramp at each end.
    MeshBuilder washer;
    washer.AddBox({0.f, 0.45f, 0.f}, {4.f, 0.9f, 1.9f}, kPink);
    washer.AddBox({0.f, 1.15f, 0.9f}, {4.f, 0.5f, 0.12f}, kSkyBlue);    // back wall
    washer.AddBox({0.f, 1.05f, -0.9f}, {4.f, 0.3f, 0.12f}, kSkyBlue);   // front wall, low
    for (float x : {-1.95f, 1.95f}) washer.AddBox({x, 1.f, 0.f}, {0.12f, 0.2f, 1.9f}, kSkyBlue);
    washer.AddBox({0.f, 1.42f, 0.9f}, {4.1f, 0.06f, 0.2f}, kCream);
    washer.AddBox({0.f, 1.22f, -0.9f}, {4.1f, 0.06f, 0.2f}, kCream);
    for (float x : {-2.45f, 2.45f})
        washer.AddBox({x, 0.45f, 0.f}, {1.1f, 0.08f, 1.f}, kSteel, Quat::Euler(0.f, 0.f, x < 0.f ? -35.f : 35.f));
    // The posts reach from 0.9, the top of the base, to 2.7, where the crossbar joins them.
    for (float z : {-1.f, 1.f}) washer.AddCylinder({0.f, 1.8f, z}, 0.07f, 1.8f, kSteel, Quat::identity(), 8);
    washer.AddCylinder({0.f, 2.7f, 0.f}, 0.08f, 2.1f, kSteel, kLying, 8);
    washer.AddCone({0.f, 2.5f, 0.f}, 0.22f, 0.3f, kSunny, Quat::Euler(180.f, 0.f, 0.f), 12);  // the shower head
    for (float x : {-1.3f, 1.2f}) washer.AddCylinder({x, 1.7f, 0.72f}, 0.22f, 0.9f, kLavender, Quat::identity(), 12);
    for (float x : {-1.6f, -0.9f, 1.f, 1.7f}) washer.AddSphere({x, 1.5f, 0.95f}, 0.16f, Rgba(0.85f, 0.95f, 1.f), 8, 5);
    MakeModel(scene, "Washer Model", washer, materials.lit, parent);

    // The water: a foam edge (first material) and the flowing surface (second), each its own
    // submesh, so the surface's texture can move on its own copy of the material.
    MeshBuilder water;
    // The strips lie 0.02 above the surface, which reaches 0.85 to each side while the strips
    // begin at 0.70. The height difference keeps the foam on top where they overlap.
    for (float z : {-0.78f, 0.78f}) water.AddQuad({0.f, 1.07f, z}, {3.8f, 0.16f}, Rgba(0.96f, 0.98f, 1.f));
    // Has to be read here, after the foam and before the surface is added: it marks where one
    // part's indices end and the other's begin. With two triangles to a quad, two strips give 4 *
    // 3 = 12.
    const int foamIndices = water.triangleCount() * 3;
    // Turned so that the texture's second coordinate, the one that moves, runs along the flow.
    water.AddQuad({0.f, 1.05f, 0.f}, {1.7f, 3.8f}, Rgba(0.55f, 0.8f, 0.98f), Quat::Euler(0.f, 90.f, 0.f));
    std::shared_ptr<Mesh> waterMesh = water.Build("Washer Water");
    // A copy of the whole index list, taken before the mesh is split, because both spans below
    // still read from it after submesh 0 has been overwritten.
    const std::vector<int> all = waterMesh->GetIndices(0);
    waterMesh->SetSubMeshCount(2);
    waterMesh->SetTriangles(std::span<const int>(all.data(), static_cast<std::size_t>(foamIndices)), 0);
    waterMesh->SetTriangles(
        std::span<const int>(all.data() + foamIndices, all.size() - static_cast<std::size_t>(foamIndices)), 1);
    // A separate copy, so the ripples and their movement do not show up on everything else that
    // uses litNoShadow.
    auto surface = Material::Instantiate(*materials.litNoShadow);
    surface->name = "Washer Water";
    surface->SetTexture("_MainTex", RippleTexture());
    surface->SetTextureScale("_MainTex", {1.f, 2.f});
    look.water = MakeModel(scene, "Washer Water", waterMesh, materials.litNoShadow, parent);
    // MakeModel sets a single material. This list replaces it with one per submesh, in the same
    // order: foam, then surface.
    look.water->GetComponent<MeshRenderer>()->sharedMaterials = {materials.litNoShadow, surface};

    look.startPoint = &scene.CreateObject("Washer Start", parent)->transform();
    look.startPoint->SetLocalPosition({1.6f, 1.15f, 0.f});
    look.shavePoint = &scene.CreateObject("Washer Shave Point", parent)->transform();
    look.shavePoint->SetLocalPosition({0.f, 1.15f, 0.f});
    look.endPoint = &scene.CreateObject("Washer End", parent)->transform();
    look.endPoint->SetLocalPosition({-1.7f, 1.15f, 0.f});
    look.showerHead = &scene.CreateObject("Washer Shower", parent)->transform();
    look.showerHead->SetLocalPosition({0.f, 2.35f, 0.f});
    // Forward points straight down, the way the water falls. The second direction is sideways
    // because an up vector in line with forward would leave the turn undefined.
    look.showerHead->SetLocalRotation(Quat::LookRotation(Vec3::down(), Vec3::right()));
    return look;
}

// Returns the blades' object, not the tower. Its origin is the middle of the hub, so turning it
// about z spins the blades in place.
GameObject* BuildWindmillLook(Scene& scene, Transform* parent, const MeadowMaterials& materials) {
    MeshBuilder tower;
    tower.AddCone({0.f, 3.f, 0.f}, 1.3f, 6.f, kCream, Quat::identity(), 16);
    tower.AddCylinder({0.f, 2.5f, 0.f}, 0.95f, 5.f, kCream, Quat::identity(), 16);
    tower.AddCone({0.f, 5.8f, 0.f}, 1.2f, 1.4f, kCoral, Quat::identity(), 16);
    tower.AddBox({0.f, 0.7f, -1.f}, {0.7f, 1.4f, 0.1f}, kDarkWood);
    MakeModel(scene, "Windmill Tower", tower, materials.lit, parent);
    MeshBuilder blades;
    blades.AddSphere(Vec3::zero(), 0.3f, kDarkWood, 10, 6);
    for (int i = 0; i < 4; ++i) {
        // The quarter turn is applied to the centre as well as to the box, which carries each
        // blade round the hub. A blade covers 0.15 to 3.05 from the middle, and its spar ends at
        // 3.15, so with the hub at 5.2 the lowest tip clears the ground by about 2.
        const Quat turn = Quat::Euler(0.f, 0.f, 90.f * static_cast<float>(i));
        blades.AddBox(turn * Vec3(0.f, 1.6f, 0.f), {0.7f, 2.9f, 0.06f}, kCream, turn);
        blades.AddBox(turn * Vec3(0.f, 1.6f, -0.05f), {0.1f, 3.1f, 0.1f}, kDarkWood, turn);
    }
    GameObject* hub = MakeModel(scene, "Windmill Blades", blades, materials.lit, parent, {0.f, 5.2f, -1.25f});
    return hub;
}

void BuildTreeLook(Scene& scene, Transform* parent, const MeadowMaterials& materials) {
    MeshBuilder tree;
    // The trunk ends at 1.8, well inside the main crown, whose underside is at 1.3.
    tree.AddCylinder({0.f, 0.9f, 0.f}, 0.22f, 1.8f, kDarkWood, Quat::identity(), 8);
    tree.AddSphere({0.f, 2.4f, 0.f}, 1.1f, kLeaf, 12, 8);
    tree.AddSphere({0.55f, 2.1f, 0.3f}, 0.75f, Rgba(0.4f, 0.7f, 0.38f), 10, 6);
    tree.AddSphere({-0.5f, 2.2f, -0.25f}, 0.8f, Rgba(0.3f, 0.58f, 0.32f), 10, 6);
    MakeModel(scene, "Tree Model", tree, materials.lit, parent);
}

namespace {
// A round icon of `size` pixels: `fill` inside, a darker `rim`, and `extra` drawn on top.
template <class Extra>
std::shared_ptr<Texture2D> Icon(int size, Rgba fill, Rgba rim, Extra extra) {
    auto t = Texture2D::Create(size, size);
    // The middle lies between pixels: for 64 it is 31.5, so pixel 0 maps to -1 and pixel 63 to +1
    // and the icon is symmetric. The size must be at least 2, since a size of 1 makes this zero
    // and the lines below divide by it.
    const float c = (static_cast<float>(size) - 1.f) * 0.5f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = (static_cast<float>(x) - c) / c, dy = (static_cast<float>(y) - c) / c;
            const float r = std::sqrt(dx * dx + dy * dy);
            // Outside the circle the pixel is fully transparent; the rim takes the outer 18
            // percent of the radius.
            Rgba p = r > 1.f ? Rgba(0.f, 0.f, 0.f, 0.f) : (r > 0.82f ? rim : fill);
            // Runs for every pixel, those outside the circle included, and may replace the colour
            // just chosen. A drawing that could reach past the edge has to check the alpha itself.
            extra(dx, dy, r, p);
            t->SetPixel(x, y, p);
        }
    t->Apply();
    return t;
}
} // namespace

// The order of the result is wool, coin, sheep, and callers can tell the icons apart only by that
// position.
std::vector<std::shared_ptr<Texture2D>> MakeRewardIcons() {
    const Rgba dark(0.25f, 0.22f, 0.24f);
    auto wool = Icon(64, kWool, Rgba(0.78f, 0.76f, 0.72f), [](float dx, float dy, float, Rgba& p) {
        // Curls: darker rings inside the ball.
        const float cx = dx * 2.5f, cy = dy * 2.5f;
        // Close to 1 only where both sines peak, at about 0.20 and 0.61 either side of the middle
        // on each axis. The pattern carries on beyond the circle, hence the alpha test below,
        // which keeps the corners clear.
        const float f = std::fabs(std::sin(cx * 3.1f) * std::sin(cy * 3.1f));
        if (p.a > 0.f && f > 0.85f) p = Rgba(0.86f, 0.84f, 0.8f);
    });
    auto coin = Icon(64, kGold, Rgba(0.85f, 0.6f, 0.12f), [](float dx, float dy, float r, Rgba& p) {
        // A thin ring halfway out; the next line adds an upright bar that stays inside it.
        if (r < 0.55f && r > 0.45f) p = Rgba(0.9f, 0.65f, 0.15f);
        if (std::fabs(dx) < 0.08f && std::fabs(dy) < 0.3f) p = Rgba(0.9f, 0.65f, 0.15f);
    });
    auto sheep = Icon(64, kWool, Rgba(0.78f, 0.76f, 0.72f), [dark](float dx, float dy, float, Rgba& p) {
        // An ellipse about 0.32 to each side and 0.4 up and down, with its centre at dy = -0.05.
        if ((dx * dx) / 0.1f + ((dy + 0.05f) * (dy + 0.05f)) / 0.16f < 1.f) p = dark;  // the face
        // Taking the absolute value of dx draws both ears at once, from 0.28 to 0.56 on each side.
        // They start inside the face's 0.32, so they join it.
        if (std::fabs(dy + 0.f) < 0.1f && std::fabs(std::fabs(dx) - 0.42f) < 0.14f) p = dark;  // ears
    });
    return {wool, coin, sheep};
}

} // namespace meadow
