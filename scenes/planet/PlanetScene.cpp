/*
 * Builds the planet scene in one pass, after which components attached to the objects do the
 * moving. The ball, its trees and stones, the moon and the stars are drawn from merged shapes,
 * while the ground that bodies meet is a single sphere collider of the same radius. Sheep are
 * placed by a direction from the planet's centre and a height above its surface, so standing and
 * falling ones share one routine and differ only in numbers. Two layers keep the planet apart from
 * the bodies, and the gravity centre's mask holds the planet's layer alone. Camera, star field and
 * sheep directions depend on one another: the camera looks along positive z, so the near side is
 * negative z.
 */
#include "scenes/planet/PlanetScene.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>

#include "engine/core/Random.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "scenes/meadow/SheepLook.h"
#include "src/misc/GCCollectCall.h"
#include "src/misc/PlController.h"
#include "src/misc/PlGravityCentre.h"
#include "src/misc/PlRigidbody.h"
#include "src/misc/Rotator.h"

namespace meadow {
namespace {

// Shared by the collider, the drawn ball and the placing of sheep, trees and stones. The pond,
// moon and camera distances are plain numbers chosen to fit it, so check them when it changes.
constexpr float kRadius = 4.f;
constexpr int kPlanetLayer = 8;
constexpr int kBodyLayer = 9;

// Kicks the legs while the body flies, stands still once it has landed.
class FallingLegs : public Component {
public:
    // Set by the scene
    Animator* animator = nullptr;
    Rigidbody* body = nullptr;

    void Update() override {
        if (!animator || !body) return;
        // The speed parameter rises with the body's velocity and is capped at 1: a velocity of
        // 0.25 gives 0.5, and 0.5 or more gives the full kick.
        animator->SetFloat(_speed, std::min(1.f, body->velocity().magnitude() * 2.f));
    }

private:
    // Hashed once per component, so Update does not look the name up by string.
    int _speed = Animator::StringToHash("speed");
};

GameObject* Model(Scene& scene, const char* name, const MeshBuilder& shape, const std::shared_ptr<Material>& material,
                  Transform* parent) {
    GameObject* go = scene.CreateObject(name, parent);
    go->AddComponent<MeshFilter>([&](MeshFilter& f) { f.sharedMesh = shape.Build(name); });
    go->AddComponent<MeshRenderer>([&](MeshRenderer& r) { r.sharedMaterials = {material}; });
    return go;
}

void BuildPlanet(Scene& scene, const std::shared_ptr<Material>& lit) {
    GameObject* planet = scene.CreateObject("Planet");
    planet->SetLayer(kPlanetLayer);
    planet->AddComponent<SphereCollider>([](SphereCollider& s) { s.SetRadius(kRadius); });
    // The mask is built from the planet's layer only; the sheep are on kBodyLayer and so are not
    // in it.
    planet->AddComponent<PlGravityCentre>([&](PlGravityCentre& c) { c._collisionMask = LayerSet::Of(kPlanetLayer); });

    MeshBuilder ground;
    // Same centre and radius as the collider, so feet that rest on the collider also meet the
    // drawn ground.
    ground.AddSphere(Vec3::zero(), kRadius, Rgba(0.36f, 0.62f, 0.25f), 48, 32);
    // A pond and a few meadows of another green, sunk a little into the ball.
    ground.AddSphere(Vec3(0.9f, -0.6f, -1.f).normalized() * (kRadius - 0.55f), 0.8f, Rgba(0.25f, 0.5f, 0.85f), 20, 12);
    // The centre lies 3.3 from the middle and the radius is 1, so only a cap reaching 4.3 shows
    // above the ball. These caps are drawn only; the collider stays a plain sphere of radius 4.
    ground.AddSphere(Vec3(-1.f, 0.3f, -0.7f).normalized() * (kRadius - 0.7f), 1.f, Rgba(0.45f, 0.7f, 0.3f), 20, 12);
    ground.AddSphere(Vec3(0.2f, 1.f, -0.3f).normalized() * (kRadius - 0.8f), 1.1f, Rgba(0.3f, 0.55f, 0.2f), 20, 12);
    // Trees and stones stand out of the surface, along its normal.
    const Vec3 trees[] = {
        {-0.8f, -0.9f, -0.6f}, {0.5f, -1.f, -0.9f}, {-0.3f, 0.9f, -0.8f}, {1.f, 0.2f, -0.9f}, {-1.f, -0.2f, -0.5f}};
    for (const Vec3& t : trees) {
        // The listed directions are not of unit length, so they are normalized before being scaled
        // to a distance from the centre.
        const Vec3 n = t.normalized();
        const Quat up = Quat::FromToRotation(Vec3::up(), n);
        // With the given point as the trunk's middle, it runs from 3.95 to 4.55 along the normal,
        // so its foot is sunk 0.05 and no gap shows on the curved ground.
        ground.AddCylinder(n * (kRadius + 0.25f), 0.09f, 0.6f, Rgba(0.45f, 0.3f, 0.16f), up, 8);
        ground.AddCone(n * (kRadius + 0.85f), 0.4f, 0.9f, Rgba(0.16f, 0.42f, 0.18f), up, 12);
    }
    // Centred exactly on the surface, so about half of each stone is buried.
    for (const Vec3& s : {Vec3(0.3f, -0.3f, -1.f), Vec3(-0.6f, 0.6f, -0.6f)})
        ground.AddSphere(s.normalized() * kRadius, 0.28f, Rgba(0.6f, 0.6f, 0.62f), 10, 8);
    Model(scene, "Planet Ground", ground, lit, &planet->transform());

    // The moon circles on a spinning pivot; it has no collider, so no body stands on it.
    GameObject* pivot = scene.CreateObject("Moon Orbit");
    pivot->transform().SetRotation(Quat::Euler(0.f, 0.f, 25.f));
    pivot->AddComponent<Rotator>([](Rotator& r) {
        r._axis = Vec3::up();
        r._speed = 24.f;
    });
    MeshBuilder moon;
    moon.AddSphere(Vec3::zero(), 0.7f, Rgba(0.8f, 0.8f, 0.76f), 20, 12);
    moon.AddSphere(Vec3(0.3f, 0.2f, -0.55f), 0.22f, Rgba(0.62f, 0.62f, 0.6f), 8, 6);
    GameObject* moonGo = Model(scene, "Moon", moon, lit, &pivot->transform());
    // An offset from the pivot at the planet's centre. The moon's middle is about 6.6 out and its
    // near side about 5.9, which clears the ground at 4 and the trees.
    moonGo->transform().SetLocalPosition(Vec3(-6.5f, 0.f, 1.f));

    // Far stars, unlit so they stay bright.
    auto unlit = Material::Create("Unlit");
    MeshBuilder stars;
    for (int i = 0; i < 120; ++i) {
        Vec3 d = Random::onUnitSphere();
        // Lifts z to at least 0.2: 0.1 becomes 0.3 and -0.7 becomes 0.9. This changes the vector's
        // length, which is why it is normalized again below.
        if (d.z < 0.2f) d.z = 0.2f + std::fabs(d.z);  // behind the planet, as seen from the camera
        // All stars go into one mesh at distance 60. From the camera at z = -19 the farthest is
        // about 79 away, within its far plane of 120.
        stars.AddSphere(d.normalized() * 60.f, Random::Range(0.08f, 0.2f), Rgba(1.f, 1.f, 0.92f), 4, 3);
    }
    Model(scene, "Stars", stars, unlit, nullptr);
}

// Direction may have any length; height is measured from the surface to the sheep's feet, and
// heading turns it in degrees about its own upright axis.
GameObject* PlanetSheep(Scene& scene, const SheepLookParts& parts, const char* name, Vec3 direction, float height,
                        float heading, bool steered) {
    const Vec3 n = direction.normalized();
    GameObject* go = scene.CreateObject(name);
    go->SetLayer(kBodyLayer);
    // The heading is applied first, about the model's own up, and the result is then tilted so
    // that up follows the surface normal. Swapping the factors would turn the sheep about the
    // world's y axis and lay it over.
    go->transform().SetPositionAndRotation(n * (kRadius + height),
                                           Quat::FromToRotation(Vec3::up(), n) * Quat::Euler(0.f, heading, 0.f));
    go->AddComponent<SphereCollider>([](SphereCollider& s) {
        // Centre height equals radius, so the sphere's lowest point is the object's origin and the
        // height passed in is the gap under the feet.
        s.SetCenter(Vec3(0.f, 0.55f, 0.f));
        s.SetRadius(0.55f);
    });
    Rigidbody* rb = go->AddComponent<Rigidbody>();
    // A sheep gets one of the two components, not both.
    if (steered)
        go->AddComponent<PlController>();
    else
        go->AddComponent<PlRigidbody>();
    SheepLook look = BuildSheepLook(scene, &go->transform(), parts);
    // Only the model is scaled; the collider above keeps its own size.
    look.root->transform().SetLocalScale(Vec3::one() * 0.7f);
    go->AddComponent<FallingLegs>([&](FallingLegs& f) {
        f.animator = look.animator;
        f.body = rb;
    });
    return go;
}

void BuildHud(Scene& scene) {
    Canvas* canvas = UiFactory::CreateCanvas(scene, "Planet Canvas", {540.f, 960.f}, 0.5f);
    Image* band = UiFactory::CreateImage(canvas->transform(), "Title Band", {0.f, -24.f}, {500.f, 126.f},
                                         {0.03f, 0.05f, 0.12f, 0.7f}, {0.5f, 1.f});
    // With the pivot at the top centre, the offset of -24 applies to the band's top edge instead
    // of its middle.
    band->rectTransform().SetPivot({0.5f, 1.f});
    Text* title = UiFactory::CreateText(band->transform(), "Title", {0.f, -12.f}, {480.f, 50.f},
                                        "<b>PLANET GRAVITY</b>", 40.f, TextAnchor::UpperCenter, {0.5f, 1.f});
    title->rectTransform().SetPivot({0.5f, 1.f});
    title->color = Rgba(1.f, 0.85f, 0.35f);
    Text* line = UiFactory::CreateText(band->transform(), "Explanation", {0.f, 10.f}, {470.f, 56.f},
                                       "Every sheep falls towards the centre\nand lands upright on the little planet",
                                       22.f, TextAnchor::LowerCenter, {0.5f, 0.f});
    line->rectTransform().SetPivot({0.5f, 0.f});
    line->color = Rgba::white();
}

} // namespace

void BuildPlanetScene(Scene& scene) {
    scene.SetLayerName(kPlanetLayer, "Planet");
    scene.SetLayerName(kBodyLayer, "PlanetBodies");

    RenderSystem& render = scene.GetSystem<RenderSystem>();
    render.settings.ambientLight = Rgba(0.3f, 0.32f, 0.42f);

    GameObject* cam = scene.CreateObject("Main Camera");
    cam->tag = "MainCamera";
    cam->transform().SetPosition({0.f, 0.5f, -19.f});
    cam->transform().LookAt({0.f, 0.3f, 0.f});
    cam->AddComponent<Camera>([](Camera& c) {
        c.fieldOfView = 52.f;
        c.backgroundColor = Rgba(0.03f, 0.04f, 0.1f);
        // Must stay beyond the star sphere, or the stars are clipped away.
        c.farClipPlane = 120.f;
    });

    GameObject* sun = scene.CreateObject("Sun");
    sun->transform().SetRotation(Quat::LookRotation(Vec3(0.45f, -0.4f, 1.f).normalized()));
    sun->AddComponent<Light>([](Light& l) {
        l.color = Rgba(1.f, 0.96f, 0.88f);
        l.intensity = 1.f;
        l.shadows = true;
        l.shadowStrength = 0.6f;
        l.shadowDistance = 30.f;
    });

    auto lit = Material::Create("Lit");
    lit->name = "Planet Lit";
    BuildPlanet(scene, lit);

    // Made once and shared by all ten sheep.
    const SheepLookParts parts = SheepLookParts::Make(lit);
    // Standing all round the side that faces the camera.
    const struct {
        Vec3 dir;
        float heading;
    } standing[] = {{{0.f, 1.f, -0.35f}, 40.f},     {{-0.85f, 0.55f, -0.4f}, 120.f}, {{0.9f, 0.45f, -0.5f}, -60.f},
                    {{-0.9f, -0.45f, -0.5f}, 10.f}, {{0.75f, -0.7f, -0.45f}, 200.f}, {{0.f, -1.f, -0.3f}, 90.f}};
    for (std::size_t k = 0; k < std::size(standing); ++k) {
        // The first entry, at the top of the planet, is the steered one, so reordering the table
        // changes which sheep that is.
        const bool steered = k == 0;  // a body with room for steering, which stands like the rest
        PlanetSheep(scene, parts, steered ? "Steered Sheep" : "Sheep", standing[k].dir, 0.02f, standing[k].heading,
                    steered);
    }
    // And more on their way down, from above, below and the sides.
    const struct {
        Vec3 dir;
        // Height above the surface: 4.6 starts a sheep 8.6 from the centre. The heights differ, so
        // the falls do not all start from the same distance.
        float height;
    } falling[] = {{{0.35f, 1.f, -0.1f}, 4.6f},
                   {{-0.4f, -1.f, -0.2f}, 4.2f},
                   {{1.f, -0.15f, -0.3f}, 3.2f},
                   {{-1.f, 0.25f, -0.3f}, 3.6f}};
    for (const auto& f : falling) PlanetSheep(scene, parts, "Falling Sheep", f.dir, f.height, 0.f, false);

    scene.CreateObject("Memory")->AddComponent<GCCollectCall>();
    BuildHud(scene);
}

} // namespace meadow
