/*
 * Builds the whole meadow in code. BuildMeadowScene makes one context and passes it through a
 * chain of builders, which create objects, wire their components and leave in the context what
 * later builders need, such as the menus, the follow camera, the shepherd and the point the herd
 * walks to. The order of the calls therefore matters, and the game controller comes late because
 * creating it starts the load. Sheep, dummies and rewards are only described here, as prefabs
 * whose lambdas fill an empty root. The event listeners hold Refs and test them before each call.
 */
#include "scenes/meadow/MeadowScene.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/core/Screen.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/ComputeShader.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "scenes/meadow/MeadowBehaviours.h"
#include "scenes/meadow/MeadowGuide.h"
#include "scenes/meadow/MeadowDecor.h"
#include "scenes/meadow/MeadowPads.h"
#include "scenes/meadow/MeadowProgress.h"
#include "scenes/meadow/MeadowParts.h"
#include "scenes/meadow/MeadowSound.h"
#include "scenes/tuning/MeadowTuning.h"
#include "src/camera/CameraFit.h"
#include "src/camera/CameraFollow.h"
#include "src/camera/CameraTools.h"
#include "src/feedback/FeedbackManager.h"
#include "src/feedback/FloatingText.h"
#include "src/feedback/PoolManager.h"
#include "src/feedback/VisualFeedbackObjects.h"
#include "src/game/GameManager.h"
#include "src/game/NumberDisplay.h"
#include "src/game/UIManager.h"
#include "src/grass/GrassField.h"
#include "src/grass/GrassRenderer.h"
#include "src/grass/GridManager.h"
#include "src/herd/DummySheep.h"
#include "src/herd/FollowingPoint.h"
#include "src/herd/Sheep.h"
#include "src/herd/SheepManager.h"
#include "src/land/FenceGenerator.h"
#include "src/land/House.h"
#include "src/misc/FPSDisplay.h"
#include "src/misc/GCCollectCall.h"
#include "src/misc/HapticManager.h"
#include "src/player/AgentMovement.h"
#include "src/player/DesktopSteering.h"
#include "src/player/Joystick.h"
#include "src/player/Shepherd.h"
#include "src/herd/DummySheep.h"
#include "src/herd/SheepStore.h"
#include "src/wool/ShavingMachine.h"
#include "src/wool/SheepSucker.h"
#include "src/wool/WoolStore.h"

namespace meadow {

namespace {

// How far in front of the shepherd, along +z, the camera aims.
constexpr float kLookAhead = 3.f;
bool gFrameRateOverlay = false;

// Has to run first: it ends by creating the prefab store and the panel keeper that later builders
// reach through the context.
void SetUpWorld(MeadowContext& c) {
    Scene& scene = c.scene;
    scene.SetLayerName(layers::kGround, "Ground");
    scene.SetLayerName(layers::kDummySheep, "DummySheep");
    scene.SetLayerName(layers::kOnlyGround, "OnlyGround");
    scene.SetLayerName(layers::kShepherd, "Shepherd");
    scene.SetLayerName(layers::kSheep, "Sheep");
    scene.SetLayerName(layers::kBuilding, "Building");
    // A released dummy falls through everything onto the ground; a carried one touches
    // nothing that walks.
    for (int other = 0; other < 32; ++other) scene.SetLayerCollision(layers::kOnlyGround, other, other == layers::kGround);
    for (int other : {layers::kSheep, layers::kShepherd, layers::kBuilding})
        scene.SetLayerCollision(layers::kDummySheep, other, false);

    RenderSystem& render = scene.GetSystem<RenderSystem>();
    render.settings.fog = true;
    // The camera's background has the same colour, so ground lost in the fog passes into the sky
    // without an edge. Change the two together.
    render.settings.fogColor = palette::kSky;
    render.settings.fogStartDistance = 45.f;
    render.settings.fogEndDistance = 140.f;
    render.settings.ambientLight = Rgba(0.5f, 0.52f, 0.56f);

    GameObject* sun = scene.CreateObject("Sun");
    sun->transform().SetEulerAngles({55.f, 30.f, 0.f});
    sun->AddComponent<Light>([](Light& l) {
        l.color = Rgba(1.f, 0.97f, 0.9f);
        l.intensity = 0.75f;
        l.shadows = true;
        l.shadowStrength = 0.45f;
        l.shadowDistance = 45.f;
    });
    // Add takes each prefab as a unique_ptr, so this component owns them, and gives back the plain
    // pointer that the managers are handed.
    c.prefabs = scene.CreateObject("Meadow Prefabs")->AddComponent<MeadowPrefabs>();
    c.panels = scene.CreateObject("Panels")->AddComponent<PanelKeeper>();
}

// Needs the menus, for the fade image. The follow camera has no target yet; BuildShepherd sets it
// once the shepherd exists.
void BuildCamera(MeadowContext& c) {
    const auto& t = c.tuning.camera;
    GameObject* cam = c.scene.CreateObject("Main Camera");
    cam->tag = "MainCamera";
    // Looking along world +z with no turn about the vertical, so the stick's up is the
    // meadow's +z.
    // It looks a little ahead of the shepherd, so the signs over the buildings come down the
    // screen, clear of the counters.
    cam->transform().SetPosition(layout::kShepherdStart + t.offset);
    // The direction from the camera to a point kLookAhead in front of the shepherd. With an offset
    // of (0, 10, -8) it is (0, -10, 8) + (0, 0, 3) = (0, -10, 11).
    cam->transform().SetRotation(Quat::LookRotation(-t.offset + Vec3(0.f, 0.f, kLookAhead), Vec3::up()));
    cam->AddComponent<Camera>([&](Camera& k) {
        k.fieldOfView = t.fieldOfView;
        k.backgroundColor = palette::kSky;
        // Well past the fog's end distance of 140, so the fog and not the clipping closes the
        // view.
        k.farClipPlane = 260.f;
    });
    c.follow = cam->AddComponent<CameraFollow>([&](CameraFollow& f) {
        f.followSpeed = t.followSpeed;
        f.rotationSpeed = t.rotationSpeed;
        f.offset = t.offset;
    });
    cam->AddComponent<CameraTools>([&](CameraTools& k) { k.fadeImage = c.menus.fade; });
}

void BuildLand(MeadowContext& c, House* house) {
    Scene& scene = c.scene;
    const auto& g = c.tuning.grass;
    // The world's floor, which the thrown sheep land on; its top is at height 0.
    MeshBuilder floor;
    floor.AddBox({0.f, -0.5f, 0.f}, {400.f, 1.f, 400.f}, palette::kOuterGround);
    // The floors draw after everything that stands on them, the world's under the meadow's.
    auto outerFloor = Material::Instantiate(*c.materials.lit);
    // The draw order is set on the material, so each floor has its own copy; set on the shared
    // one, it would change for everything drawn with it.
    outerFloor->drawOrder = 2;
    auto meadowFloorLook = Material::Instantiate(*c.materials.lit);
    meadowFloorLook->drawOrder = 1;
    GameObject* ground = MakeModel(scene, "Ground", floor, outerFloor, nullptr);
    ground->SetLayer(layers::kGround);
    // Same size and centre as the drawn box: -0.5 plus half the height of 1 gives a top at 0. If
    // only one of them changes, things land above or below the ground that is seen.
    ground->AddComponent<BoxCollider>([](BoxCollider& b) {
        b.SetSize({400.f, 1.f, 400.f});
        b.SetCenter({0.f, -0.5f, 0.f});
    });

    // The meadow inside the fence: a unit square the fence scales to the land's size.
    MeshBuilder meadowFloor;
    // Lifted by 0.01 over the world's floor, whose top is at 0; at the same height the two
    // surfaces would flicker through each other.
    meadowFloor.AddQuad({0.f, 0.01f, 0.f}, {1.f, 1.f}, palette::kMeadowGround);
    GameObject* meadow = MakeModel(scene, "Meadow Ground", meadowFloor, meadowFloorLook, nullptr);
    // The same radius as the shepherd's agent, so the walkable area keeps the distance from its
    // edges that he needs. Change both together.
    auto* surface = meadow->AddComponent<NavMeshSurface>([](NavMeshSurface& s) { s.settings.agentRadius = 0.4f; });

    GameObject* fenceObject = scene.CreateObject("Fence");
    // A copy again, because SetColor on the shared material would tint the other models that use
    // it.
    auto wood = Material::Instantiate(*c.materials.lit);
    wood->SetColor(palette::kCream);
    fenceObject->AddComponent<MeshRenderer>([&](MeshRenderer& r) { r.sharedMaterials = {wood}; });
    auto* fence = fenceObject->AddComponent<FenceGenerator>([&](FenceGenerator& f) {
        f.fenceHeight = 1.2f;
        f.poleRaius = 0.12f;
        f.sidePoleRadius = 0.07f;
        f.poleToPoleDistance = 2.f;
        f.sidePoleDistanceFromGround = 0.35f;
        f.resolution = 6;
        // The fence is handed the meadow's navigation surface, so the surface has to be made
        // before it.
        f._groundNavigationSurface = surface;
    });
    // The house grows the fence, and the grass inside it, with its level.
    if (house) house->_fence = fence;

    c.scene.CreateObject("Grid")->AddComponent<GridManager>([&](GridManager& m) { m._cellSize = g.cellSize; });

    GameObject* grass = scene.CreateObject("Grass");
    grass->AddComponent<GrassRenderer>([&](GrassRenderer& r) {
        // Blade size, wind and colours come from the tuning; the fade distances are fixed here,
        // and at 60 to 90 they lie within the fog's 45 to 140.
        TuneBlades(r, c.tuning);
        r.minFadeDistance = 60.f;
        r.maxFadeDistance = 90.f;
        r._computeShader = ComputeShader::Find("GrassBlades");
        r._material = Material::Create("GrassBlades");
    });
    grass->AddComponent<GrassQuality>();
    grass->AddComponent<GrassField>([&](GrassField& f) {
        f._gap = g.gap;
        f._grassRegenerationTime = g.regrowthTime;
    });
}

// Needs the menus and the camera built and a joystick that isn't null. It leaves the shepherd, his
// hand as the reward target and the following point in the context, for the feedback, the herd and
// the game.
void BuildShepherd(MeadowContext& c, Joystick* joystick) {
    Scene& scene = c.scene;
    GameObject* go = scene.CreateObject("Shepherd");
    go->SetLayer(layers::kShepherd);
    go->transform().SetPosition(layout::kShepherdStart);
    // Stays off until the load has laid out the land under him.
    go->SetActive(false);
    ShepherdLook look = BuildShepherdLook(scene, &go->transform(), c.materials);
    go->AddComponent<NavMeshAgent>([](NavMeshAgent& a) {
        a.SetRadius(0.4f);
        a.SetAcceleration(40.f);
        a.SetAngularSpeed(720.f);
    });
    // A trigger, so it reports overlaps without pushing anything; his walking is left to the
    // agent.
    go->AddComponent<CapsuleCollider>([](CapsuleCollider& k) {
        k.SetRadius(0.4f);
        k.SetHeight(2.f);
        k.SetCenter({0.f, 1.f, 0.f});
        k.SetTrigger(true);
    });
    auto* movement = go->AddComponent<AgentMovement>([&](AgentMovement& m) {
        m._maxSpeed = c.tuning.shepherd.maxSpeed;
        m._targetAnimator = look.animator;
    });
    c.shepherd = go->AddComponent<Shepherd>([&](Shepherd& s) {
        s.coinDisplay = c.menus.coins;
        s.woolDisplay = c.menus.wool;
        s.sheepDisplay = c.menus.sheep;
        s._woolBucket = look.bucket;
    });
    go->AddComponent<DesktopSteering>([&](DesktopSteering& d) {
        d.movement = movement;
        d.joystick = joystick;
    });
    // All three stages of a drag go to the same Move, so the vector sent with the end of the drag
    // is the last he gets from the stick.
    for (EventVector2* e : {&joystick->onDragStart, &joystick->onDrag, &joystick->onDragEnd})
        e->AddListener([m = Ref<AgentMovement>(movement)](Vec2 v) {
            if (m) m->Move(v);
        });
    c.rewardTarget = look.hand;
    // Coins and wool he earns fly from him into their counters.
    for (NumberDisplay* counter : {c.menus.coins, c.menus.wool})
        if (auto* pulse = counter->gameObject().GetComponent<CounterPulse>()) pulse->source = &go->transform();

    // The herd walks to a point behind him, pushed further back as the herd grows.
    GameObject* point = scene.CreateObject("Following Point", &go->transform());
    // As a child of the shepherd the point turns with him, so local -z stays at his back, 1.5
    // units away to begin with.
    point->transform().SetLocalPosition({0.f, 0.f, -1.5f});
    point->AddComponent<FollowingPoint>([&](FollowingPoint& f) { f.changeValue = c.tuning.herd.followPointStep; });
    c.followPoint = &point->transform();
    c.follow->target = &go->transform();
}

// Fills an empty root with one complete sheep. The look is built first, because the components
// added after it are given its animator, wool layers, shadow and scissors.
void BuildSheepTemplate(GameObject& root, const std::shared_ptr<const SheepData>& data, const MeadowSheepParts& parts,
                        const MeadowMaterials& materials) {
    Scene& scene = root.scene();
    root.SetLayer(layers::kSheep);
    MeadowSheepLook look = BuildMeadowSheepLook(scene, &root.transform(), parts, materials);
    
    look.look.animator->AddParameter("AnimationMultiplier", 1.f);
    auto* agent = root.AddComponent<NavMeshAgent>([&](NavMeshAgent& a) {
        a.SetRadius(data->minRadius);
        a.SetSpeed(data->maxSpeed);
        a.SetAcceleration(12.f);
    });
    // What the shearing machines find with their sphere queries.
    root.AddComponent<SphereCollider>([](SphereCollider& s) {
        s.SetRadius(0.5f);
        s.SetCenter({0.f, 0.6f, 0.f});
        s.SetTrigger(true);
    });
    root.AddComponent<Sheep>([&](Sheep& s) {
        // The sheep made from this prefab share one SheepData; it is const, so none of them can
        // change it for the others.
        s.sheepData = data;
        s._agent = agent;
        s._animator = look.look.animator;
        s._woolLayers.assign(look.woolLayers.begin(), look.woolLayers.end());
        s._shadowSprite = &look.shadow->transform();
        s._scissors = look.scissors;
        s._interactionPoint = &root.transform();
    });
    root.AddComponent<WalkPace>([&](WalkPace& w) {
        w.agent = agent;
        w.animator = look.look.animator;
        // Tied to minSpeed, while the agent above is given maxSpeed, so tuning one of the speeds
        // does not move the other.
        w.fullPace = data->minSpeed;
    });
}

void BuildDummyTemplate(GameObject& root, const SheepLookParts& parts) {
    Scene& scene = root.scene();
    root.SetLayer(layers::kDummySheep);
    // A physics body with a solid box, unlike the herd's sheep, which an agent walks and whose
    // collider is a trigger. The layer rules in SetUpWorld decide what it touches.
    auto* body = root.AddComponent<Rigidbody>([](Rigidbody& b) { b.SetMass(1.f); });
    root.AddComponent<BoxCollider>([](BoxCollider& b) { b.SetSize({0.9f, 0.9f, 1.5f}); });
    // The look's feet hang below the body's centre, where the dummy is held.
    SheepLook look = BuildSheepLook(scene, &root.transform(), parts, false);
    look.root->transform().SetLocalPosition({0.f, -0.85f, 0.f});
    root.AddComponent<DummySheep>([&](DummySheep& d) {
        d._wool = look.wool;
        d._noWool = look.shorn;
        d.thisRigidbody = body;
    });
}

// Needs the following point from BuildShepherd, both as the herd's target and for the listener at
// the end.
void BuildHerd(MeadowContext& c) {
    auto data = std::make_shared<const SheepData>(c.tuning.sheep);
    const MeadowSheepParts parts = MeadowSheepParts::Make(c.materials);
    // Taken into a local because [=] copies whatever it names: naming `c` in the prefab's lambda
    // would copy the whole context into it.
    const MeadowMaterials materials = c.materials;
    const Prefab* sheep = c.prefabs->Add(std::make_unique<Prefab>(
        "Sheep", [=](GameObject& root) { BuildSheepTemplate(root, data, parts, materials); }));
    const Prefab* dummy = c.prefabs->Add(
        std::make_unique<Prefab>("DummySheep", [=](GameObject& root) { BuildDummyTemplate(root, parts.look); }));
    c.herdDummy = dummy;
    c.scene.CreateObject("Pool")->AddComponent<PoolManager>();
    GameObject* herd = c.scene.CreateObject("Herd");
    auto* manager = herd->AddComponent<SheepManager>([&](SheepManager& m) {
        m._sheepTemplate = sheep;
        m._maxSheep = MeadowTuning::kMaxHerd;
        m._dummySheepTemplate = dummy;
        m._sheepDefaultInterestTarget = c.followPoint;
        m._sheepInitCost = c.tuning.herd.sheepInitCost;
        m._sheepCostUpdeatePercent = c.tuning.herd.sheepCostUpdatePercent;
    });
    // Tells the following point about each sheep added; the length of its step was set from the
    // tuning in BuildShepherd.
    manager->onSheepAdd.AddListener([point = Ref<FollowingPoint>(c.followPoint->gameObject().GetComponent<FollowingPoint>())] {
        if (point) point->AddSheep();
    });
}

// The rewards: a rising "+ n" with its icon, and small models that fly onto the shepherd.
void BuildFeedback(MeadowContext& c) {
    const auto icons = MakeRewardIcons();
    const auto& t = c.tuning.feedback;
    // `t` is a reference here, but the capture copies what it refers to, so the prefab can still
    // be used when the tuning is gone.
    const Prefab* floating = c.prefabs->Add(std::make_unique<Prefab>("Floating Text", [t](GameObject& root) {
        Canvas* canvas = UiFactory::CreateWorldCanvas(root.scene(), "Label", Vec3::zero(), {300.f, 100.f}, 0.012f,
                                                      &root.transform());
        // Over the world, so the shepherd's hat never hides the reward.
        canvas->drawOverScene = true;
        Image* icon = UiFactory::CreateImage(canvas->transform(), "Icon", {-70.f, 0.f}, {84.f, 84.f}, Rgba::white());
        Text* text = UiFactory::CreateText(canvas->transform(), "Value", {40.f, 0.f}, {200.f, 100.f}, "", 76.f,
                                           TextAnchor::MiddleLeft);
        text->bold = true;
        text->color = Rgba::white();
        root.AddComponent<FloatingText>([&](FloatingText& f) {
            f._text = text;
            f._icon = icon;
            f._maxUp = t.textRise;
            f._moveSpeed = t.textSpeed;
        });
    }));
    const MeadowMaterials materials = c.materials;
    // Each model's mesh is built once; the pool's copies share it.
    auto flying = [&](const char* name, const MeshBuilder& shape) {
        // The mesh is built while the lambda is being made, so the prefab keeps the mesh and not
        // `shape`, which refers to a local of this function.
        return c.prefabs->Add(std::make_unique<Prefab>(name, [=, mesh = shape.Build(name)](GameObject& root) {
            MakeModel(root.scene(), "Model", mesh, materials.lit, &root.transform());
            root.AddComponent<VisualFeedbackObjects>([&](VisualFeedbackObjects& v) { v._moveSpeed = t.iconSpeed; });
        }));
    };
    MeshBuilder wool, coin, sheep;
    wool.AddSphere(Vec3::zero(), 0.3f, palette::kWool, 10, 6).AddSphere({0.18f, 0.1f, 0.f}, 0.2f, palette::kWool, 8, 5);
    // A quarter turn about x stands the coin on its edge, with its flat face along z.
    coin.AddCylinder(Vec3::zero(), 0.3f, 0.08f, palette::kGold, Quat::Euler(90.f, 0.f, 0.f), 16);
    sheep.AddSphere(Vec3::zero(), 0.3f, palette::kWool, 10, 6).AddBox({0.f, 0.05f, 0.28f}, {0.18f, 0.2f, 0.2f}, Rgba(0.25f, 0.22f, 0.24f));
    const std::vector<const Prefab*> models = {flying("Wool Icon", wool), flying("Coin Icon", coin),
                                               flying("Sheep Icon", sheep)};
    c.scene.CreateObject("Feedback")->AddComponent<FeedbackManager>([&](FeedbackManager& f) {
        f.targetInPlayer = c.rewardTarget;
        f._floatingTextPref = floating;
        f._visualFeedBackPref = models;
        f._icons = icons;
    });
}

// Expects the herd, the machines and the stores to be in the scene already, since it searches for
// them once; one built later would be missing from the guide.
void BuildGame(MeadowContext& c, House* house) {
    Scene& scene = c.scene;
    MeadowMenus& m = c.menus;
    GameObject* game = scene.CreateObject("Game");
    game->AddComponent<UIManager>([&](UIManager& u) {
        u.mainMenu = m.mainMenu;
        u.inGameMenu = m.inGameMenu;
        u.endGameMenu = m.endGameMenu;
    });
    auto* haptics = game->AddComponent<HapticManager>([&](HapticManager& h) {
        h.timeStep = c.tuning.haptics.timeStep;
        h._onIcon = m.vibrationOn;
        h._offIcon = m.vibrationOff;
    });
    // The button knows nothing of the component: it calls through a Ref, as do the other buttons
    // wired below.
    m.vibration->onClick.AddListener([h = Ref<HapticManager>(haptics)] {
        if (h) h->ToggleOnOff();
    });
    auto* title = game->AddComponent<TapToPlay>([&](TapToPlay& t) { t.menu = m.mainMenu; });
    m.title->onClick.AddListener([t = Ref<TapToPlay>(title)] {
        if (t) t->Play();
    });
    auto* pause = game->AddComponent<PauseOnBack>([&](PauseOnBack& p) { p.menu = m.pauseMenu; });
    c.panels->covers.push_back(m.pauseMenu);
    m.resume->onClick.AddListener([p = Ref<PauseOnBack>(pause)] {
        if (p) p->Resume();
    });
    auto* summary = game->AddComponent<DaySummary>([&](DaySummary& d) { d.text = m.summary; });
    game->AddComponent<GCCollectCall>();

    game->AddComponent<KeepHerdInside>([&](KeepHerdInside& k) {
        k.herd = scene.FindFirstObjectOfType<SheepManager>();
        k.house = house;
    });

    // The first day's guide: an arrow on the grass beside the shepherd.
    MeshBuilder arrowShape;
    // The shaft runs from z = -0.8 to 0.1 and the cone, its axis turned from up to forward, makes
    // the tip, so the arrow points along its own +z.
    arrowShape.AddBox({0.f, 0.f, -0.35f}, {0.32f, 0.12f, 0.9f}, palette::kSunny);
    arrowShape.AddCone({0.f, 0.f, 0.35f}, 0.45f, 0.7f, palette::kSunny, Quat::FromToRotation(Vec3::up(), Vec3::forward()));
    GameObject* arrow = MakeModel(scene, "Guide Arrow", arrowShape, c.materials.litNoShadow, nullptr);
    // Hidden from the start; the guide below is given the object to work with.
    arrow->SetActive(false);
    game->AddComponent<MeadowGuide>([&](MeadowGuide& g) {
        g.shepherd = c.shepherd;
        g.arrow = arrow;
        g.sucker = scene.FindFirstObjectOfType<SheepSucker>();
        g.machine = c.shavingMachine;
        g.woolStore = scene.FindFirstObjectOfType<WoolStore>();
        g.sheepStore = scene.FindFirstObjectOfType<SheepStore>();
        g.house = house;
        g.startingSheep = c.tuning.start.sheep;
    });

    // After the follow camera on the same object, so it fits the pose the follow just set.
    c.follow->gameObject().AddComponent<CameraFit>([&](CameraFit& f) {
        f.camera = c.follow->gameObject().GetComponent<Camera>();
        f.follow = c.follow;
        f.fieldOfView = c.tuning.camera.fieldOfView;
        // Gives the land's corners: it is centred across and reaches back from 0, so land of 20 by
        // 30 runs from (-10, -30) to (10, 0). The result is false without a house or while the
        // land has no area, which tells the caller not to use the corners.
        f.bounds = [h = Ref<House>(house)](Vec2& lo, Vec2& hi) {
            if (!h) return false;
            const Vec2 land = h->landSize();
            lo = {-land.x * 0.5f, -land.y};
            hi = {land.x * 0.5f, 0.f};
            return land.x > 0.f && land.y > 0.f;
        };
        // The signs over the buildings (the world's camera-facing boards) stay under the
        // counters and the buttons below them.
        for (Canvas* sign : scene.FindObjectsOfType<Canvas>(true)) {
            // Screen canvases and boards that don't turn to the camera are left out. The search
            // includes inactive signs, so one that is shown later is already counted; positions
            // are read once, so a sign moved afterwards is not followed.
            if (sign->renderMode != Canvas::RenderMode::WorldSpace || !sign->faceCamera) continue;
            // Half the sign's height in world units: 100 high at a scale of 0.012 gives 0.6. The
            // point kept below the counters is then 0.6 * 1.15 = 0.69 above the sign's centre, a
            // little over its top edge.
            const float half = sign->rectTransform().sizeDelta().y * sign->transform().localScale().y * 0.5f;
            f.keepBelow.push_back(sign->transform().position() + Vec3(0.f, half * 1.15f, 0.f));
        }
        // Refs, because the list is copied into the lambda below and read long after this function
        // has returned; an element that is gone is skipped there.
        std::vector<Ref<RectTransform>> hud;
        for (NumberDisplay* n : {m.coins, m.wool, m.sheep}) hud.emplace_back(&RectTransform::Of(n->gameObject()));
        hud.emplace_back(&RectTransform::Of(m.endDay->gameObject()));
        hud.emplace_back(m.toggles);
        // The share of the screen's height, from the bottom, that is free of counters and buttons.
        // On a screen 1000 high whose lowest element starts at 850, it is (850 - 10) / 1000 =
        // 0.84. It is measured anew at each call, so it follows a change of window size.
        f.clearTop = [hud] {
            const float height = static_cast<float>(Screen::height());
            // Before the screen has a size the whole height counts as free, which also avoids
            // dividing by zero.
            if (height <= 0.f) return 1.f;
            float lowest = height;
            for (const Ref<RectTransform>& r : hud)
                if (r) lowest = std::min(lowest, r->screenRect().y);
            return (lowest - 0.01f * height) / height;
        };
    });

    GameObject* spawn = scene.CreateObject("Herd Spawn Point");
    spawn->transform().SetPosition(layout::kHerdSpawn);
    // Made last: its creation runs the load, which reaches everything above.
    auto* manager = game->AddComponent<GameManager>([&](GameManager& g) {
        g.shepherd = c.shepherd;
        g._sheepSpawnPoint = &spawn->transform();
        g._house = house;
    });
    // Added when the manager's creation has already run the load, so this hears only the starts
    // raised from here on.
    manager->onGameStart.AddListener([d = Ref<DaySummary>(summary)] {
        if (d) d->BeginDay();
    });
    manager->onGameEnd.AddListener([d = Ref<DaySummary>(summary)] {
        if (d) d->EndDay();
    });
    m.endDay->onClick.AddListener([g = Ref<GameManager>(manager)] {
        if (g) g->EndGame(true);
    });
    m.playAgain->onClick.AddListener([g = Ref<GameManager>(manager)] {
        if (g) g->RestartGame();
    });
}

} // namespace

void TuneBlades(BladeRenderer& r, const MeadowTuning& tuning, float heightScale) {
    const auto& g = tuning.grass;
    r.grassHeight = g.height * heightScale;
    r.grassWidth = g.width;
    r.grassRandomHeight = g.randomHeight;
    r.windSpeed = g.windSpeed;
    r.windStrength = g.windStrength;
    // The tuned colours replace the material's own only with the override on.
    r.overrideMaterial = true;
    r.topColor = g.topColor;
    r.baseColor = g.baseColor;
}

void BuildMeadowScene(Scene& scene, const MeadowTuning& tuning) {
    // A local that is gone when building ends, so whatever lives on, such as a prefab or a
    // listener, must hold its own copy or a Ref and not a reference to `c`.
    MeadowContext c{scene, tuning, MeadowMaterials::Make()};
    SetUpWorld(c);
    // Before the camera and the shepherd, which take the fade image and the counters from the
    // menus.
    c.menus = BuildMeadowMenus(scene, tuning);
    Joystick* joystick = BuildMeadowJoystick(scene, tuning);
    BuildCamera(c);
    // After the camera, whose target he becomes, and before the herd and the feedback, which need
    // his following point and his hand.
    BuildShepherd(c, joystick);
    BuildHerd(c);
    BuildFeedback(c);
    House* house = BuildHouse(c);
    BuildShavingMachine(c);
    BuildMachines(c);
    BuildWoolStore(c);
    BuildSheepStore(c);
    BuildPadIcons(scene);
    // After the house, the machines and the stores, because the ring is tied to what is already
    // built.
    BuildPurchaseRing(c.menus);
    BuildDecoration(c);
    // The land last but one: the grass field gathers the bare circles of everything above.
    BuildLand(c, house);
    // Before the game controller, whose creation starts the load: a saved off is silent from
    // the first frame.
    BuildMeadowSound(scene, c.menus);
    BuildGame(c, house);
    // After everything that takes part in play, which the butterflies' bodies leave alone.
    BuildButterflies(c);
    // The flag is read once for each meadow, so switching it later leaves a finished scene
    // unchanged.
    if (gFrameRateOverlay)
        scene.CreateObject("Frame Rate")->AddComponent<FPSDisplay>([&](FPSDisplay& f) { f.spot = c.menus.frameRateSpot; });
}

void SetMeadowFrameRateOverlay(bool on) { gFrameRateOverlay = on; }

} // namespace meadow
