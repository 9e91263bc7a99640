// The buildings along the meadow's far edge, each with its zone, its panel and its numbers.
#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include <memory>

#include "engine/core/Random.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/SphereCollider.h"
#include "engine/nav/NavMeshObstacleArea.h"
#include "engine/render/ComputeShader.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/MeshBuilder.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "scenes/meadow/MeadowEffects.h"
#include "scenes/meadow/MeadowParts.h"
#include "scenes/tuning/MeadowTuning.h"
#include "src/camera/CameraFollow.h"
#include "src/core/DisplayBase.h"
#include "src/game/NumberDisplay.h"
#include "src/game/UpgradeableObject.h"
#include "src/grass/GeometryGrassPainter.h"
#include "src/grass/GrassComputeRenderer.h"
#include "src/grass/NoGrassCircle.h"
#include "src/herd/SheepManager.h"
#include "src/herd/SheepStore.h"
#include "src/land/House.h"
#include "src/misc/MoveTexture.h"
#include "src/misc/RandomScale.h"
#include "src/feedback/PoolObject.h"
#include "src/misc/Rotator.h"
#include "scenes/meadow/MeadowBehaviours.h"
#include "src/wool/ShavingMachine.h"
#include "src/wool/SheepSucker.h"
#include "src/wool/SheepWasher.h"
#include "src/wool/WoolStore.h"

namespace meadow {

namespace {

// The panel shows while the shepherd stands in the zone.
void ShowWhileInside(MeadowContext& c, Interactable& zone, DisplayBase* panel, UpgradeableObject* upgrade = nullptr) {
    c.panels->Add(&zone, panel, upgrade);
}

// A pad on the grass in front of a building: the trigger box the shepherd walks into, a
// bare circle, and a coloured ring that says "stand here".
struct Zone {
    MeadowContext* context = nullptr;
    GameObject* object = nullptr;
    BoxCollider* box = nullptr;

    // The building's part that the shepherd steps into: the zone's box is its trigger, the
    // shepherd its one actor, and the panel shows while he stands inside. `wire` sets the rest.
    template <class T, class Wire>
    T* Add(const BuildingPanel& panel, UpgradeableObject* upgrade, Wire&& wire) {
        T* part = object->AddComponent<T>([&](T& x) {
            x._collider = box;
            x._mask = LayerSet::Of(layers::kShepherd);
            wire(x);
        });
        ShowWhileInside(*context, *part, panel.display, upgrade);
        return part;
    }
};

Zone MakeZone(MeadowContext& c, const char* name, float x, Rgba colour) {
    Zone zone;
    zone.context = &c;
    zone.object = c.scene.CreateObject(name);
    zone.object->transform().SetPosition({x, 0.f, layout::kZoneZ});
    zone.box = zone.object->AddComponent<BoxCollider>([](BoxCollider& b) {
        b.SetSize({3.f, 2.4f, 3.f});
        b.SetCenter({0.f, 1.2f, 0.f});
        b.SetTrigger(true);
    });
    zone.object->AddComponent<NoGrassCircle>([](NoGrassCircle& n) { n._radius = 1.9f; });
    MeshBuilder pad;
    pad.AddCylinder({0.f, 0.02f, 0.f}, 1.55f, 0.04f, colour, Quat::identity(), 32);
    pad.AddCylinder({0.f, 0.03f, 0.f}, 1.3f, 0.04f, palette::kPath, Quat::identity(), 32);
    MakeModel(c.scene, "Pad", pad, c.materials.lit, &zone.object->transform());
    return zone;
}

GameObject* Building(MeadowContext& c, const char* name, Vec3 position) {
    GameObject* go = c.scene.CreateObject(name);
    go->SetLayer(layers::kBuilding);
    go->transform().SetPosition(position);
    return go;
}

// An upgrade or a purchase at `building` celebrates.
Celebration* Celebrate(GameObject& on, GameObject& building) {
    const std::vector<ParticleSystem*> confetti = BuildConfetti(on.scene(), building.transform(), 3.5f);
    return on.AddComponent<Celebration>([&](Celebration& k) {
        k.building = &building.transform();
        k.confetti.assign(confetti.begin(), confetti.end());
    });
}

UpgradeableObject* Upgrade(MeadowContext& c, GameObject& on, const BuildingPanel& panel, const char* key, int minCost,
                           int factor, GameObject& building, int maxLevel = std::numeric_limits<int>::max()) {
    auto* u = on.AddComponent<UpgradeableObject>([&](UpgradeableObject& x) {
        x._maxLevel = maxLevel;
        x._minUpgradeCost = minCost;
        x._upgradeCostFactor = factor;
        x._canvasGroup = panel.group;
        x._costText = panel.cost;
        x._cashSource = c.menus.coins;
        x._levelTxt = panel.level;
        x._saveName = key;
    });
    panel.button->onClick.AddListener([u = Ref<UpgradeableObject>(u)] {
        if (u) u->TryUpgrade();
    });
    u->onUpgrade.AddListener([k = Ref<Celebration>(Celebrate(on, building))] {
        if (k) k->Play();
    });
    return u;
}

} // namespace

House* BuildHouse(MeadowContext& c) {
    const auto& t = c.tuning.house;
    GameObject* building = Building(c, "House", {layout::kHouseX, 0.f, layout::kBuildingZ + 0.6f});
    BuildHouseLook(c.scene, &building->transform(), c.materials);
    BuildWorldSign(c.scene, "House Sign", building->transform().position() + Vec3(0.f, 5.3f, 0.f), "HOUSE",
                   palette::kCoral, 300.f);

    BuildingPanel panel = BuildBuildingPanel(c.menus, "House Panel", "HOUSE", palette::kCoral, "GROW");
    Zone zone = MakeZone(c, "House Zone", layout::kHouseX, palette::kCoral);
    UpgradeableObject* upgrade = Upgrade(c, *zone.object, panel, "house_level", t.minUpgradeCost, t.upgradeCostFactor,
                                         *building, c.tuning.HouseLevelCeiling());

    // The house view: placed by the level. With the land growing by f of its smallest size
    // per level, the point A (1 + f L) would keep the whole meadow in the same framing, but
    // by level 7 the sheep would be specks. It backs off at most half as fast, and no further
    // than twice the first distance by the last level, so the herd and the signs stay
    // readable and the far corners of a large meadow go past the edges. The house's rule
    // min + (max - min)(L + 1) / 50 gives A (1 + g L) with these two poses.
    const Vec3 view = c.tuning.camera.offset.normalized();
    const float f = std::min(t.landUpgradeFactor * 0.5f, 1.f / 49.f);
    const Vec3 centre{0.f, 0.f, -t.minLandSize.y * 0.5f};
    const float distance = 1.95f * std::max(t.minLandSize.x, t.minLandSize.y * 0.8f);
    const Vec3 a = centre + view * distance;
    Transform* nearPose = &c.scene.CreateObject("House View Near")->transform();
    nearPose->SetPosition(a * (1.f - f));
    nearPose->SetRotation(Quat::LookRotation(-view, Vec3::up()));
    Transform* farPose = &c.scene.CreateObject("House View Far")->transform();
    farPose->SetPosition(a * (1.f + 49.f * f));

    return zone.Add<House>(panel, upgrade, [&](House& h) {
        h._minLandSize = t.minLandSize;
        h._landUpgradeFactor = t.landUpgradeFactor;
        h._nextUpgradePreview = panel.info;
        h._minCameraPosition = nearPose;
        h._maxCameraPosition = farPose;
        h._cameraFollow = c.follow;
        h._upgradeable = upgrade;
    });
}

void BuildShavingMachine(MeadowContext& c) {
    const auto& t = c.tuning.shavingMachine;
    GameObject* building = Building(c, "Shaving Machine", {layout::kShavingMachineX, 0.f, layout::kBuildingZ});
    Transform* stack = BuildShavingMachineLook(c.scene, &building->transform(), c.materials, t.stackHeight);
    Text* amount = BuildWorldSign(c.scene, "Wool Sign", building->transform().position() + Vec3(0.f, 3.6f, 0.f), "0 / 0",
                                  palette::kSkyBlue, 300.f);
    Text* full = BuildWorldSign(c.scene, "Full Sign", building->transform().position() + Vec3(0.f, 4.9f, 0.f), "FULL!",
                                palette::kCoral, 220.f);
    full->transform().parent()->gameObject().SetActive(false);

    BuildingPanel panel =
        BuildBuildingPanel(c.menus, "Shaving Machine Panel", "SHAVING MACHINE", palette::kSkyBlue, "UPGRADE");
    Zone zone = MakeZone(c, "Shaving Machine Zone", layout::kShavingMachineX, palette::kSkyBlue);
    UpgradeableObject* upgrade =
        Upgrade(c, *zone.object, panel, "shaving_machine_level", t.minUpgradeCost, t.upgradeCostFactor, *building);
    c.shavingMachine = zone.Add<ShavingMachine>(panel, upgrade, [&](ShavingMachine& m) {
        m._minWoolCapacity = t.minWoolCapacity;
        m._woolCapacityFactor = t.woolCapacityFactor;
        m._nextUpgradePreview = panel.info;
        m._woolStack = stack;
        m._woolDisplayText = amount;
        m._maxY = t.stackHeight;
        m._fullUpText = &full->transform().parent()->gameObject();
        m._upgradeable = upgrade;
    });
}

namespace {
// A puff of wool or water that the pool hands out and takes back.
const Prefab* Burst(MeadowContext& c, const char* name, Rgba colour, int count) {
    return c.prefabs->Add(std::make_unique<Prefab>(name, [=](GameObject& root) {
        root.AddComponent<PoolObject>();
        root.AddComponent<ParticleSystem>([&](ParticleSystem& p) {
            p.looping = false;
            p.duration = 1.f;
            p.rateOverTime = 0.f;
            p.bursts = {{0.f, count}};
            p.startLifetime = {0.6f, 1.1f};
            p.startSpeed = {1.5f, 3.f};
            p.startSize = {0.25f, 0.45f};
            p.startColor = colour;
            p.endColor = Rgba(colour.r, colour.g, colour.b, 0.f);
            p.shape = ParticleSystem::Shape::Sphere;
            p.shapeRadius = 0.4f;
            p.gravityModifier = 0.3f;
            p.decorative = true;
        });
    }));
}

// The washer is solid to walkers, its water flows, and the wash shows while a sheep is in it.
void WashLooks(MeadowContext& c, GameObject& washer, const WasherLook& path) {
    washer.AddComponent<NavMeshObstacleArea>([](NavMeshObstacleArea& a) {
        a.center = {0.f, 0.8f, 0.f};
        a.size = {5.f, 1.6f, 2.1f};
    });
    path.water->AddComponent<MoveTexture>([](MoveTexture& m) { m._speed = -0.8f; });
    Transform* tub = &c.scene.CreateObject("Washer Tub", &washer.transform())->transform();
    tub->SetLocalPosition({0.f, 0.85f, 0.f});
    GameObject* foam = c.scene.CreateObject("Washer Foam", tub);
    foam->transform().SetLocalPosition({0.f, 0.3f, 0.f});  // on the water
    foam->transform().SetLocalRotation(Quat::LookRotation(Vec3::up(), Vec3::back()));
    auto* foamParticles = foam->AddComponent<ParticleSystem>([](ParticleSystem& p) {
        p.playOnAwake = false;
        p.decorative = true;
        p.rateOverTime = 36.f;
        p.shape = ParticleSystem::Shape::Hemisphere;
        p.shapeRadius = 1.2f;
        p.startSpeed = {0.3f, 0.9f};
        p.startLifetime = {0.8f, 1.4f};
        p.startSize = {0.22f, 0.42f};
        p.endSize = 1.3f;
        p.gravityModifier = -0.03f;  // bubbles rise
        p.startColor = Rgba(0.97f, 0.98f, 1.f, 0.95f);
        p.endColor = Rgba(1.f, 1.f, 1.f, 0.f);
        p.maxParticles = 64;
        p.Reserve();
    });
    auto* showerParticles = path.showerHead->gameObject().AddComponent<ParticleSystem>([](ParticleSystem& p) {
        p.playOnAwake = false;
        p.decorative = true;
        p.rateOverTime = 70.f;
        p.shape = ParticleSystem::Shape::Cone;
        p.shapeAngle = 20.f;
        p.shapeRadius = 0.12f;
        p.startSpeed = {3.f, 4.f};
        p.startLifetime = {0.3f, 0.4f};
        p.startSize = {0.09f, 0.15f};
        p.gravityModifier = 0.5f;
        p.startColor = Rgba(0.7f, 0.88f, 1.f, 0.85f);
        p.endColor = Rgba(1.f, 1.f, 1.f, 0.3f);
        p.maxParticles = 40;
        p.Reserve();
    });
    washer.AddComponent<WashShow>([&](WashShow& w) {
        w.washer = washer.GetComponent<SheepWasher>();
        w.tub = tub;
        w.tubHalfExtents = {1.9f, 0.25f, 0.8f};  // up to the water, so a sheep counts once it is in
        w.carried = LayerSet::Of(layers::kDummySheep);
        w.foam = foamParticles;
        w.shower = showerParticles;
    });
}

// Solid walls and floor of the glass tank, on the default layer, which a carried dummy meets.
void TankWalls(MeadowContext& c, Transform& sucker) {
    const struct {
        Vec3 at, size;
    } parts[] = {{{0.f, 0.55f, 0.f}, {2.8f, 1.1f, 2.8f}},   {{1.05f, 2.3f, 0.f}, {0.1f, 2.4f, 2.2f}},
                 {{-1.05f, 2.3f, 0.f}, {0.1f, 2.4f, 2.2f}}, {{0.f, 2.3f, 1.05f}, {2.2f, 2.4f, 0.1f}},
                 {{0.f, 2.3f, -1.05f}, {2.2f, 2.4f, 0.1f}}};
    for (const auto& p : parts) {
        GameObject* wall = c.scene.CreateObject("Tank Wall", &sucker);
        wall->transform().SetLocalPosition(p.at);
        wall->AddComponent<BoxCollider>([&](BoxCollider& b) { b.SetSize(p.size); });
    }
}
} // namespace

void BuildMachines(MeadowContext& c) {
    // The sucker's search sphere is its collider; the machine reads it at 0.866 of the radius.
    const float searchScale = 0.8660254f;
    const Prefab* dummy = c.herdDummy;

    GameObject* sucker = Building(c, "Sheep Sucker", {layout::kSuckerX, 0.f, layout::kBuildingZ - 0.6f});
    SuckerLook look = BuildSuckerLook(c.scene, &sucker->transform(), c.materials);
    TankWalls(c, sucker->transform());
    GameObject* emitter = c.scene.CreateObject("Wool Particles", &sucker->transform());
    emitter->transform().SetLocalPosition({0.f, 3.9f, 0.f});
    emitter->transform().SetLocalEulerAngles({-90.f, 0.f, 0.f});
    auto* particles = emitter->AddComponent<ParticleSystem>([](ParticleSystem& p) {
        p.playOnAwake = false;
        p.rateOverTime = 14.f;
        p.startLifetime = {0.8f, 1.4f};
        p.startSpeed = {1.f, 2.f};
        p.startSize = {0.2f, 0.4f};
        p.startColor = palette::kWool;
        p.endColor = Rgba(1.f, 1.f, 1.f, 0.f);
        p.shapeAngle = 30.f;
        p.shapeRadius = 0.3f;
    });
    Transform* lookAt = &c.scene.CreateObject("Sucker Rest Target", &sucker->transform())->transform();
    lookAt->SetLocalPosition({0.f, 1.f, -5.f});
    sucker->AddComponent<SphereCollider>([&](SphereCollider& s) {
        s.SetRadius(c.tuning.sucker.reach / searchScale);
        s.SetTrigger(true);
    });
    sucker->AddComponent<SheepSucker>([&](SheepSucker& s) {
        s._layerMask = LayerSet::Of(layers::kSheep);
        s._tubePivot = look.tubePivot;
        s._rotationSpeed = c.tuning.sucker.rotationSpeed;
        s._dummySheepTemplate = dummy;
        s._tubeThroat = look.tubeThroat;
        s._glassTankSpawnPoint = look.tankSpawnPoint;
        s._woolParticles = particles;
        s._sheepShootOutPoint = look.shootOutPoint;
        s._shavingMachine = c.shavingMachine;
        s._defaultLookTarget = lookAt;
    });

    GameObject* washer = Building(c, "Sheep Washer", layout::kWasher);
    WasherLook path = BuildWasherLook(c.scene, &washer->transform(), c.materials);
    // Into the tub at its right end, by the shepherd's start, facing along it, and thrown off
    // the left end straight down the meadow, away from him and from the side fence.
    path.startPoint->SetRotation(Quat::LookRotation(-washer->transform().right(), Vec3::up()));
    path.endPoint->SetRotation(Quat::LookRotation(Vec3(0.1f, 0.8f, -0.8f).normalized(), Vec3::up()));
    washer->AddComponent<SphereCollider>([&](SphereCollider& s) {
        s.SetRadius(c.tuning.washer.reach / searchScale);
        s.SetTrigger(true);
    });
    washer->AddComponent<SheepWasher>([&](SheepWasher& s) {
        s._layerMask = LayerSet::Of(layers::kSheep);
        s._dummySheepTemplate = dummy;
        s._shavingMachine = c.shavingMachine;
        s._startPoint = path.startPoint;
        s._shavePoint = path.shavePoint;
        s._endPoint = path.endPoint;
        s._woolBurstParticleTemplate = Burst(c, "Wool Burst", palette::kWool, 24);
        s._waterParticleTemplate = Burst(c, "Water Burst", Rgba(0.6f, 0.85f, 1.f, 0.8f), 30);
        s._waterParticlePlace = path.shavePoint;
        s._woolParticlePlace = path.shavePoint;
        s._shaveRate = c.tuning.washer.shaveRate;
    });
    WashLooks(c, *washer, path);
}

void BuildWoolStore(MeadowContext& c) {
    GameObject* building = Building(c, "Wool Store", {layout::kWoolStoreX, 0.f, layout::kBuildingZ});
    BuildStallLook(c.scene, &building->transform(), c.materials, palette::kLavender);
    BuildWorldSign(c.scene, "Wool Store Sign", building->transform().position() + Vec3(0.f, 4.2f, 0.f), "WOOL",
                   palette::kLavender, 260.f);
    MeshBuilder gold;
    for (int i = 0; i < 5; ++i)
        gold.AddCylinder({0.f, 0.05f + 0.1f * static_cast<float>(i), 0.f}, 0.35f, 0.09f, palette::kGold,
                         Quat::identity(), 16);
    GameObject* goldStack = MakeModel(c.scene, "Gold Stack", gold, c.materials.lit, &building->transform(),
                                      {0.9f, 1.2f, -0.3f});

    BuildingPanel panel = BuildBuildingPanel(c.menus, "Wool Store Panel", "WOOL STORE", palette::kLavender, "SELL");
    // The store writes the bare amount; the line says what it counts.
    RectTransform& amount = RectTransform::Of(panel.info->gameObject());
    amount.SetAnchoredPosition(amount.anchoredPosition() + Vec2(82.f, 0.f));
    amount.SetSize({200.f, 60.f});
    panel.info->alignment = TextAnchor::MiddleLeft;
    panel.info->fontSize = 36.f;
    Text* what = UiFactory::CreateText(*panel.info->transform().parent(), "Wool Label",
                                       amount.anchoredPosition() - Vec2(192.f, 0.f), {160.f, 60.f}, "WOOL :", 28.f,
                                       TextAnchor::MiddleRight);
    what->bold = true;
    what->color = panel.info->color;
    what->raycastTarget = false;
    Zone zone = MakeZone(c, "Wool Store Zone", layout::kWoolStoreX, palette::kLavender);
    auto* store = zone.Add<WoolStore>(panel, nullptr, [&](WoolStore& s) {
        s._woolText = panel.info;
        s._coinText = panel.cost;
        s._woolCost = c.tuning.woolStore.woolCost;
        s._canvasGroup = panel.group;
        s._goldStack = &goldStack->transform();
    });
    panel.button->onClick.AddListener([s = Ref<WoolStore>(store)] {
        if (s) s->OnSellButton();
    });
}

void BuildSheepStore(MeadowContext& c) {
    GameObject* building = Building(c, "Sheep Store", {layout::kSheepStoreX, 0.f, layout::kBuildingZ});
    BuildStallLook(c.scene, &building->transform(), c.materials, palette::kTeal);
    BuildWorldSign(c.scene, "Sheep Store Sign", building->transform().position() + Vec3(0.f, 4.2f, 0.f), "SHEEP",
                   palette::kTeal, 300.f);
    // Bought sheep are thrown from the counter over the fence into the meadow.
    Transform* spawn = &c.scene.CreateObject("Sheep Spawn Point", &building->transform())->transform();
    spawn->SetLocalPosition({0.f, 2.f, -1.2f});
    spawn->SetLocalRotation(Quat::LookRotation(Vec3(0.f, 0.8f, -1.f).normalized(), Vec3::up()));

    BuildingPanel panel = BuildBuildingPanel(c.menus, "Sheep Store Panel", "SHEEP STORE", palette::kTeal, "BUY");
    panel.info->SetText("A new sheep for the herd");
    Zone zone = MakeZone(c, "Sheep Store Zone", layout::kSheepStoreX, palette::kTeal);
    auto* store = zone.Add<SheepStore>(panel, nullptr, [&](SheepStore& s) {
        s._sheepCost = c.tuning.herd.sheepInitCost;
        s._canvasGroup = panel.group;
        s._cashSource = c.menus.coins;
        s._costText = panel.cost;
        s._sheepSpawnPoint = spawn;
    });
    // A sheep bought (the herd grows) celebrates at the store.
    panel.button->onClick.AddListener([s = Ref<SheepStore>(store), k = Ref<Celebration>(Celebrate(*zone.object, *building)),
                                       herd = Ref<SheepManager>(c.scene.FindFirstObjectOfType<SheepManager>())] {
        if (!s) return;
        const int before = herd ? herd->SheepCount() : 0;
        s->OnSheepBuyButton();
        if (k && herd && herd->SheepCount() > before) k->Play();
    });
}

void BuildDecoration(MeadowContext& c) {
    GameObject* mill = c.scene.CreateObject("Windmill");
    mill->transform().SetPosition({-15.f, 0.f, 9.f});
    mill->transform().SetRotation(Quat::Euler(0.f, 25.f, 0.f));
    GameObject* blades = BuildWindmillLook(c.scene, &mill->transform(), c.materials);
    blades->AddComponent<Rotator>([](Rotator& r) {
        r._axis = Vec3::forward();
        r._speed = 45.f;
    });
    // A hand-painted strip of grass behind the row of buildings, drawn by its own renderer.
    const auto& g = c.tuning.grass;
    GameObject* patch = c.scene.CreateObject("Painted Grass");
    patch->transform().SetPosition({0.f, 0.f, 6.5f});
    patch->AddComponent<GeometryGrassPainter>([&](GeometryGrassPainter& p) {
        p._grassRegenerationTime = g.regrowthTime;
        p.dataFile = "grass/painted.json";
    });
    patch->AddComponent<GrassComputeRenderer>([&](GrassComputeRenderer& r) {
        TuneBlades(r, c.tuning, 1.6f);
        r.computeShader = ComputeShader::Find("PaintedGrass");
        r.material = Material::Create("PaintedGrass");
    });
    patch->AddComponent<GrassQuality>();

    // Tufts and flowers on the land beyond the fence, one mesh per square of land so that
    // the view draws only the squares it sees.
    constexpr float kCell = 15.f, kWest = -45.f, kSouth = -95.f;
    constexpr int kColumns = 6, kRows = 8;
    std::vector<MeshBuilder> cells(static_cast<std::size_t>(kColumns * kRows));
    const Rgba petals[] = {palette::kCream, palette::kSunny, palette::kPink, palette::kLavender};
    for (int i = 0; i < 420; ++i) {
        // One draw at a time (a call's arguments come in the compiler's order), depth first.
        const float z = Random::Range(-95.f, 25.f);
        const Vec3 at(Random::Range(-45.f, 45.f), 0.f, z);
        const int column = std::clamp(static_cast<int>((at.x - kWest) / kCell), 0, kColumns - 1);
        const int row = std::clamp(static_cast<int>((at.z - kSouth) / kCell), 0, kRows - 1);
        MeshBuilder& cell = cells[static_cast<std::size_t>(row * kColumns + column)];
        const bool flower = i % 3 == 0;
        if (flower)
            cell.AddSphere(at + Vec3(0.f, 0.12f, 0.f), 0.14f, petals[i % 4], 6, 4);
        else
            cell.AddDome(at, 0.24f, Rgba(0.4f, 0.62f, 0.3f), 7, 2);  // its lower half is underground
    }
    GameObject* flowers = c.scene.CreateObject("Meadow Flowers");
    for (const MeshBuilder& cell : cells)
        if (cell.triangleCount() > 0) MakeModel(c.scene, "Meadow Flowers", cell, c.materials.litNoShadow, &flowers->transform());

    // Trees round the meadow, each its own size.
    const Vec3 trees[] = {{-10.5f, 0.f, 7.f}, {11.5f, 0.f, 7.5f},  {14.f, 0.f, 3.f},   {-16.f, 0.f, -4.f},
                          {16.f, 0.f, -8.f},  {-15.f, 0.f, -14.f}, {15.5f, 0.f, -18.f}, {3.f, 0.f, 9.f},
                          {-3.f, 0.f, 10.f},  {-17.f, 0.f, 3.f},   {18.f, 0.f, -26.f}, {-18.f, 0.f, -24.f}};
    for (const Vec3& at : trees) {
        GameObject* tree = c.scene.CreateObject("Tree");
        tree->transform().SetPosition(at);
        BuildTreeLook(c.scene, &tree->transform(), c.materials);
        tree->AddComponent<RandomScale>();
    }
}

} // namespace meadow
