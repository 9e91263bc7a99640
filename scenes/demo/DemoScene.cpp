/*
 * Sets up a demo scene in one call and leaves the motion to components. BuildDemoScene creates the
 * camera, sun, static models and sheep, which share one lit material. From then on DemoWalker
 * moves the sheep's root each frame and writes the "speed" parameter that the Animator's part
 * motions name, so the legs swing as the root travels. DemoTufts allocates its GPU buffers in
 * Start, then empties and refills them each LateUpdate before drawing.
 */
#include "scenes/demo/DemoScene.h"

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/ComputeShader.h"
#include "engine/render/Graphics.h"
#include "engine/render/GraphicsBuffer.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "scenes/demo/DemoUi.h"

namespace meadow {
namespace {

// Walks its object round a circle and tells the animator how fast it goes.
class DemoWalker : public Component {
public:
    // Set by the scene
    float radius = 3.5f;
    // A lap takes 360 / 25 = 14.4 s, which at radius 3.5 is about 1.5 units a second. Neither
    // value reaches the animator, so changing one alters the ground speed but not the gait.
    float degreesPerSecond = 25.f;
    Animator* animator = nullptr;

    // The path is set in world space around the origin at height 0, whatever position the object
    // had before. At angle 0 it stands at (3.5, 0, 0) facing +z; at 90 degrees it stands at (0, 0,
    // 3.5) facing -x.
    void Update() override {
        _angle += degreesPerSecond * Time::deltaTime();
        const float a = _angle * math::kDeg2Rad;
        transform().SetPosition({std::cos(a) * radius, 0.f, std::sin(a) * radius});
        // Counter-clockwise seen from above: the tangent points along increasing angle.
        transform().SetForward({-std::sin(a), 0.f, std::cos(a)});
        if (animator) animator->SetFloat(_speedHash, 1.f);
    }

private:
    float _angle = 0.f;
    // Hashed once per walker, so Update does not hash the string every frame.
    int _speedHash = Animator::StringToHash("speed");
};

// Tufts on a square lattice: each frame a kernel expands every point into two blades.
class DemoTufts : public Component {
public:
    // Set by the scene
    std::shared_ptr<ComputeShader> computeShader;
    std::shared_ptr<Material> material;
    // Start reads this to lay out the points and LateUpdate reads it again for the draw bounds. A
    // change after Start therefore moves the bounds but not the tufts.
    float size = 14.f;
    // Must be above zero, because both loops in Start advance by it. Size 14 at 0.3 gives 47 steps
    // along each axis, so 2209 points before the path is cut out.
    float spacing = 0.3f;

    // Without both assets this returns early, _kernel stays null and LateUpdate does nothing.
    void Start() override {
        if (!computeShader || !material) return;
        std::vector<Vec3> points;
        // The bare ring from 2.8 to 4.2 is 0.7 either side of DemoWalker's default radius of 3.5.
        // The numbers are not linked, so a new radius there needs new limits here.
        for (float x = -size * 0.5f; x <= size * 0.5f; x += spacing)
            for (float z = -size * 0.5f; z <= size * 0.5f; z += spacing)
                // Leave the sheep's path clear so its legs stay visible.
                if (const float r = std::sqrt(x * x + z * z); r < 2.8f || r > 4.2f) points.push_back({x, 0.f, z});
        _count = static_cast<int>(points.size());
        _kernel = ComputeShader::Instantiate(*computeShader);
        _material = Material::Instantiate(*material);
        // 12 bytes is one point: three floats.
        _source = GraphicsBuffer::Create(GraphicsBuffer::Structured, _count, 12);
        _source->SetData(points);
        // Room for two blades per point, the most one dispatch should append. The stride has to
        // match the element the kernel writes and the material reads.
        _triangles = GraphicsBuffer::Create(GraphicsBuffer::Append, _count * 2, 96);
        // 16 bytes hold the four 32-bit values that LateUpdate resets.
        _args = GraphicsBuffer::Create(GraphicsBuffer::IndirectArguments, 1, 16);
        _main = _kernel->FindKernel("Main");
        _kernel->SetBuffer(_main, "_SourceVertices", _source);
        _kernel->SetBuffer(_main, "_DrawTriangles", _triangles);
        _kernel->SetBuffer(_main, "_IndirectArgsBuffer", _args);
        _kernel->SetInt("_NumSourceVertices", _count);
        _material->SetBuffer("_DrawTriangles", _triangles);
        std::uint32_t gx = 0, gy = 0, gz = 0;
        _kernel->GetKernelThreadGroupSizes(_main, gx, gy, gz);
        // Rounds up so the last partial group still runs: 1000 points in groups of 64 need 1063 /
        // 64 = 16 groups, or 1024 threads. The 24 spare threads are why the kernel is also given
        // the point count. A group size of zero gives no groups instead of a division by zero.
        _groups = gx ? static_cast<int>((static_cast<std::uint32_t>(_count) + gx - 1) / gx) : 0;
    }

    void LateUpdate() override {
        if (!_kernel || _main < 0) return;
        // Appending continues from the counter, so without this reset each frame's blades would
        // pile up behind the last frame's.
        _triangles->SetCounterValue(0);
        // Indirect draw arguments: vertex count 0, one instance, both start offsets 0. The vertex
        // count has to come from the kernel, which is bound to this buffer, so the reset must
        // precede the dispatch.
        const std::int32_t reset[4] = {0, 1, 0, 0};
        _args->SetData(reset, sizeof(reset));
        _kernel->SetMatrix("_LocalToWorld", transform().localToWorldMatrix());
        _kernel->SetFloat("_Time", Time::time());
        _kernel->Dispatch(_main, _groups, 1, 1);
        // One unit beyond the outermost points, 8 for size 14, so blades leaning over the edge
        // stay within the bounds.
        const float half = size * 0.5f + 1.f;
        Graphics::DrawProceduralIndirect(_material, Aabb(transform().position(), Vec3(half, 1.f, half)),
                                         MeshTopology::Triangles, _args, 0, true, true, gameObject().layer());
    }

private:
    std::shared_ptr<ComputeShader> _kernel;
    std::shared_ptr<Material> _material;
    std::shared_ptr<GraphicsBuffer> _source, _triangles, _args;
    int _main = -1;
    int _count = 0;
    int _groups = 0;
};

// The object's name matters as well as its shape: the sheep's animator refers to its parts by the
// names given here. A null parent puts the object at the top level.
GameObject* Model(Scene& scene, const char* name, const MeshBuilder& shape, const std::shared_ptr<Material>& material,
                  Transform* parent, Vec3 localPosition) {
    GameObject* go = scene.CreateObject(name, parent);
    go->transform().SetLocalPosition(localPosition);
    go->AddComponent<MeshFilter>([&](MeshFilter& f) { f.sharedMesh = shape.Build(name); });
    go->AddComponent<MeshRenderer>([&](MeshRenderer& r) { r.sharedMaterials = {material}; });
    return go;
}

void BuildSheep(Scene& scene, const std::shared_ptr<Material>& lit) {
    const Rgba wool{0.96f, 0.95f, 0.9f}, skin{0.22f, 0.2f, 0.22f};
    GameObject* sheep = scene.CreateObject("Sheep");

    MeshBuilder body;
    // The quarter turn about x lays the capsule along z, the direction the sheep walks.
    body.AddCapsule({0.f, 0.f, 0.f}, 0.45f, 1.5f, wool, Quat::Euler(90.f, 0.f, 0.f));
    body.AddSphere({0.f, 0.22f, -0.25f}, 0.38f, wool);
    body.AddSphere({0.f, 0.22f, 0.25f}, 0.38f, wool);
    GameObject* bodyGo = Model(scene, "Body", body, lit, &sheep->transform(), {0.f, 0.85f, 0.f});

    MeshBuilder head;
    head.AddBox({0.f, 0.f, 0.f}, {0.34f, 0.36f, 0.45f}, skin);
    head.AddCone({0.f, 0.02f, 0.3f}, 0.12f, 0.2f, skin, Quat::Euler(90.f, 0.f, 0.f));
    head.AddSphere({0.12f, 0.1f, 0.18f}, 0.05f, Rgba::white(), 8, 6);
    head.AddSphere({-0.12f, 0.1f, 0.18f}, 0.05f, Rgba::white(), 8, 6);
    head.AddBox({0.22f, 0.12f, -0.05f}, {0.14f, 0.05f, 0.1f}, skin);
    head.AddBox({-0.22f, 0.12f, -0.05f}, {0.14f, 0.05f, 0.1f}, skin);
    // Parented to the body, so the head rides its bob. The legs hang from the sheep's root
    // instead, which keeps the bob from lifting the feet.
    Model(scene, "Head", head, lit, &bodyGo->transform(), {0.f, 0.25f, 0.75f});

    // Legs hang from their hips, so a swing turns them about the top.
    MeshBuilder leg;
    // The leg reaches 0.6 below its origin and the hips sit at height 0.6, so the feet touch the
    // ground at 0.
    leg.AddCylinder({0.f, -0.3f, 0.f}, 0.08f, 0.6f, skin);
    const struct {
        const char* name;
        Vec3 hip;
    } legs[] = {{"LegFL", {0.22f, 0.6f, 0.45f}}, {"LegFR", {-0.22f, 0.6f, 0.45f}},
                {"LegBL", {0.22f, 0.6f, -0.45f}}, {"LegBR", {-0.22f, 0.6f, -0.45f}}};
    for (const auto& l : legs) Model(scene, l.name, leg, lit, &sheep->transform(), l.hip);

    // Each motion names its part, so renaming a model above means renaming it here too. The two
    // diagonal pairs differ only in phase, 0 against 0.5, which sets them half a cycle apart.
    auto* animator = sheep->AddComponent<Animator>([](Animator& a) {
        using M = Animator::PartMotion;
        // Diagonal pairs step together.
        a.motions = {
            M{"LegFL", Animator::Motion::Swing, Vec3::right(), 28.f, 1.6f, 0.f, Animator::Wave::Sine, "speed", "speed"},
            M{"LegBR", Animator::Motion::Swing, Vec3::right(), 28.f, 1.6f, 0.f, Animator::Wave::Sine, "speed", "speed"},
            M{"LegFR", Animator::Motion::Swing, Vec3::right(), 28.f, 1.6f, 0.5f, Animator::Wave::Sine, "speed", "speed"},
            M{"LegBL", Animator::Motion::Swing, Vec3::right(), 28.f, 1.6f, 0.5f, Animator::Wave::Sine, "speed", "speed"},
            M{"Body", Animator::Motion::Bob, Vec3::up(), 0.06f, 1.6f, 0.f, Animator::Wave::Bounce, "speed", "speed"},
            M{"Head", Animator::Motion::Swing, Vec3::right(), 6.f, 0.8f, 0.25f, Animator::Wave::Sine, "", "speed"},
        };
    });
    sheep->AddComponent<DemoWalker>([animator](DemoWalker& w) { w.animator = animator; });

    GameObject* puff = scene.CreateObject("WoolPuff", &sheep->transform());
    puff->transform().SetLocalPosition({0.f, 1.5f, 0.f});
    // Turns the emitter's local +z to point straight up.
    puff->transform().SetLocalEulerAngles({-90.f, 0.f, 0.f});
    puff->AddComponent<ParticleSystem>([](ParticleSystem& p) {
        // At 6 a second and a mean life of 1.5 s, about nine puffs are alive at once after the
        // opening burst.
        p.rateOverTime = 6.f;
        p.startLifetime = {1.2f, 1.8f};
        p.startSpeed = {0.4f, 0.8f};
        p.startSize = {0.15f, 0.3f};
        p.startColor = Rgba(1.f, 1.f, 1.f, 0.9f);
        p.endColor = Rgba(1.f, 1.f, 1.f, 0.f);
        p.endSize = 1.8f;
        p.shapeAngle = 20.f;
        p.shapeRadius = 0.2f;
        p.bursts = {{0.f, 6}};
    });
}

} // namespace

void BuildDemoScene(Scene& scene) {
    RenderSystem& render = scene.GetSystem<RenderSystem>();
    // Shared by the fog and the camera's background, so distant ground fades into the backdrop
    // without a visible edge.
    const Rgba sky{0.62f, 0.8f, 0.95f};
    render.settings.fog = true;
    render.settings.fogColor = sky;
    // The camera is about 13.5 units from the origin, so the middle of the scene stays just clear
    // of the fog.
    render.settings.fogStartDistance = 14.f;
    render.settings.fogEndDistance = 40.f;
    render.settings.ambientLight = Rgba(0.42f, 0.45f, 0.5f);

    GameObject* cam = scene.CreateObject("Main Camera");
    cam->tag = "MainCamera";
    cam->transform().SetPosition({0.f, 8.5f, -10.5f});
    cam->transform().LookAt({0.f, 0.f, 0.5f});
    cam->AddComponent<Camera>([&](Camera& c) {
        c.fieldOfView = 55.f;
        c.backgroundColor = sky;
        // Twice the fog's end distance, so geometry is fully fogged before it can be clipped.
        c.farClipPlane = 80.f;
    });

    GameObject* sun = scene.CreateObject("Sun");
    sun->transform().SetEulerAngles({50.f, -35.f, 0.f});
    sun->AddComponent<Light>([](Light& l) {
        l.color = Rgba(1.f, 0.96f, 0.88f);
        l.intensity = 0.85f;
        l.shadows = true;
        l.shadowStrength = 0.7f;
        l.shadowDistance = 25.f;
    });

    auto lit = Material::Create("Lit");
    lit->name = "Demo Lit";

    MeshBuilder ground;
    // Centred at -0.1 and 0.2 thick, so its top lies at height 0, where the feet and the tufts
    // stand.
    ground.AddBox({0.f, -0.1f, 0.f}, {30.f, 0.2f, 30.f}, Rgba(0.33f, 0.55f, 0.22f));
    Model(scene, "Ground", ground, lit, nullptr, Vec3::zero());

    // A fence post and a pond stone, so the shadows have something to fall from.
    MeshBuilder props;
    props.AddCylinder({-5.f, 0.6f, 2.f}, 0.15f, 1.2f, Rgba(0.55f, 0.38f, 0.2f));
    props.AddCylinder({5.f, 0.6f, 2.f}, 0.15f, 1.2f, Rgba(0.55f, 0.38f, 0.2f));
    // The rail is 10 long, so its ends meet the post centres at x -5 and 5.
    props.AddBox({0.f, 0.9f, 2.f}, {10.f, 0.12f, 0.12f}, Rgba(0.6f, 0.42f, 0.24f));
    props.AddSphere({-5.5f, 0.1f, -1.5f}, 0.45f, Rgba(0.6f, 0.6f, 0.62f));
    Model(scene, "Props", props, lit, nullptr, Vec3::zero());

    BuildSheep(scene, lit);

    // The tufts show the compute path, which the gles renderer does not have.
    if (!GraphicsDevice::hasGL() || GraphicsDevice::supportsCompute()) {
        GameObject* tufts = scene.CreateObject("Tufts");
        tufts->AddComponent<DemoTufts>([](DemoTufts& t) {
            // If either lookup yields null, DemoTufts stays idle and the rest of the scene is
            // unaffected.
            t.computeShader = ComputeShader::Find("DemoBlades");
            t.material = Material::Create("DemoBlades");
        });
    }

    BuildDemoUi(scene);
}

} // namespace meadow
