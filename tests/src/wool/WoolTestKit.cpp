/*
 * Builds the scenes that the wool tests run in: small rigs that create game objects, wire up
 * components and keep pointers to the parts a test wants to look at. Components get their fields
 * through a setup callback passed to AddComponent, and prefabs are members of the rigs, so objects
 * in the scene refer back into them. A rig therefore has to stay at its address while the scene
 * uses it. The rigs build on each other: the shearing rig supplies prefabs to sucker and washer,
 * and a machine rig supplies the machine they fill.
 */
#include "tests/src/wool/WoolTestKit.h"

#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/ParticleSystem.h"
#include "engine/time/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "src/feedback/FeedbackManager.h"
#include "src/feedback/FloatingText.h"
#include "src/feedback/PoolManager.h"
#include "src/feedback/PoolObject.h"
#include "src/feedback/VisualFeedbackObjects.h"
#include "src/game/NumberDisplay.h"
#include "src/game/UpgradeableObject.h"
#include "src/herd/DummySheep.h"
#include "src/herd/Sheep.h"
#include "src/misc/HapticManager.h"
#include "src/player/Shepherd.h"
#include "src/wool/ShavingMachine.h"
#include "src/wool/SheepSucker.h"
#include "src/wool/SheepWasher.h"
#include "src/wool/WoolStore.h"
#include "tests/src/herd/HerdTestKit.h"

namespace meadow::test {

namespace {
// Writes down the game time at which its copy came to life.
struct MadeAt : Component {
    // Points to a vector owned by the rig and has to be set in the setup callback, since Awake
    // writes through it without a check.
    std::vector<float>* out = nullptr;
    void Awake() override { out->push_back(Time::time()); }
};

// The pointer is stored in the prefab's builder and used by each copy, so the vector has to live
// as long as the prefab can be instantiated.
Prefab IconPrefab(const char* name, std::vector<float>* out) {
    return Prefab(name, [out](GameObject& root) {
        root.AddComponent<VisualFeedbackObjects>();
        root.AddComponent<MadeAt>([out](MadeAt& m) { m.out = out; });
    });
}

NumberDisplay* Counter(TestWorld& w, const char* key, int value) {
    // The value goes into the saves before the display with the same key exists, so the display
    // can start from it.
    w.saves().SetInt(key, value);
    GameObject* go = w.Create(key);
    Text* label = w.Create("label", &go->transform())->AddComponent<Text>();
    return go->AddComponent<NumberDisplay>([&](NumberDisplay& d) {
        d._saveName = key;
        d._text = label;
    });
}

Text* Label(TestWorld& w, const char* name, Transform* parent) { return w.Create(name, parent)->AddComponent<Text>(); }

BoxCollider* Zone(GameObject* go, Vec3 at) {
    go->transform().SetPosition(at);
    return go->AddComponent<BoxCollider>([](BoxCollider& b) {
        b.SetSize({3.f, 2.f, 3.f});
        b.SetTrigger(true);
    });
}
}  // namespace

// The icon prefabs receive the addresses of this rig's own vectors, and the feedback manager those
// of its prefabs, so a copied or moved rig would leave them pointing at the old one.
RewardRig::RewardRig(TestWorld& w)
    : labels(w.Create("FloatingTexts")),
      floatingText(
          "FloatingText",
          [](GameObject& root) {
              Text* t = UiFactory::CreateText(root.transform(), "Value", {}, {100.f, 40.f}, "");
              Image* i = UiFactory::CreateImage(root.transform(), "Icon", {60.f, 0.f}, {40.f, 40.f}, Rgba::white());
              root.AddComponent<FloatingText>([&](FloatingText& f) {
                  f._text = t;
                  f._icon = i;
              });
          }),
      woolIcon(IconPrefab("WoolIcon", &woolIcons)),
      coinIcon(IconPrefab("CoinIcon", &coinIcons)),
      sheepIcon(IconPrefab("SheepIcon", &sheepIcons)) {
    if (!HapticManager::instance()) w.Create("Haptics")->AddComponent<HapticManager>();
    feedback = w.Create("Feedback")->AddComponent<FeedbackManager>([this](FeedbackManager& m) {
        m._parentFloatingtext = &labels->transform();
        m._floatingTextPref = &floatingText;
        m._visualFeedBackPref = {&woolIcon, &coinIcon, &sheepIcon};
        m._icons = {Image::CircleSprite(8), Image::CircleSprite(8), Image::CircleSprite(8)};
    });
}

std::vector<std::string> RewardRig::FloatingTexts() const {
    std::vector<std::string> out;
    // A label already marked for destruction may still hang under the parent, so it is skipped
    // here and does not count as showing.
    for (Transform* t : labels->transform().children())
        if (auto* f = t->gameObject().GetComponent<FloatingText>(); f && !t->gameObject().destroying())
            out.push_back(f->_text->text);
    return out;
}

Vec3 RewardRig::LastFloatingTextPosition() const {
    // The last child is taken as the newest label. With no labels the result is the zero vector,
    // which looks like a real position, so a test should know that one exists.
    const Transform& parent = labels->transform();
    return parent.childCount() ? parent.GetChild(parent.childCount() - 1)->position() : Vec3{};
}

ShepherdRig::ShepherdRig(TestWorld& w, Vec3 at, int coinCount, int woolCount) {
    coins = Counter(w, "coins", coinCount);
    wool = Counter(w, "wool", woolCount);
    sheep = Counter(w, "sheep", 0);
    body = w.Create("Shepherd");
    body->SetLayer(kShepherdLayer);
    body->transform().SetPosition(at);
    body->AddComponent<SphereCollider>([](SphereCollider& s) {
        s.SetRadius(0.3f);
        s.SetTrigger(true);
    });
    shepherd = body->AddComponent<Shepherd>([this](Shepherd& s) {
        s.coinDisplay = coins;
        s.woolDisplay = wool;
        s.sheepDisplay = sheep;
    });
    GameObject* target = w.Create("TargetInPlayer", &body->transform());
    target->transform().SetLocalPosition({0.f, 1.f, 0.f});
    iconTarget = &target->transform();
    // The link is made when a feedback manager is already in the scene, so a reward rig has to be
    // built before the shepherd if its target is to be set.
    if (FeedbackManager* f = w.scene().FindFirstObjectOfType<FeedbackManager>()) f->targetInPlayer = iconTarget;
}

void ShepherdRig::MoveTo(Vec3 at) { body->transform().SetPosition(at); }

MachineRig::MachineRig(TestWorld& w, Vec3 at, int minCapacity, int factor, NumberDisplay* cash,
                       const std::string& saveName) {
    GameObject* go = w.Create("ShavingMachine");
    BoxCollider* box = Zone(go, at);
    // Created before the machine, whose setup stores the pointer. Tests that do not buy upgrades
    // pass a null cash source.
    upgrade = go->AddComponent<UpgradeableObject>([&](UpgradeableObject& u) {
        u._minUpgradeCost = 10;
        u._upgradeCostFactor = 10;
        u._cashSource = cash;
        u._saveName = saveName;
    });
    preview = Label(w, "NextUpgradePreview", &go->transform());
    display = Label(w, "WoolDisplay", &go->transform());
    stack = &w.Create("WoolStack", &go->transform())->transform();
    stack->SetLocalScale({2.f, 1.f, 3.f});
    fullMarker = w.Create("FullUp", &go->transform());
    machine = go->AddComponent<ShavingMachine>([&](ShavingMachine& m) {
        m._collider = box;
        m._mask = LayerSet::Of(kShepherdLayer);
        m._minWoolCapacity = minCapacity;
        m._woolCapacityFactor = factor;
        m._nextUpgradePreview = preview;
        m._woolStack = stack;
        m._woolDisplayText = display;
        m._fullUpText = fullMarker;
        m._upgradeable = upgrade;
    });
}

float MachineRig::stackHeight() const { return stack->localScale().y; }

StoreRig::StoreRig(TestWorld& w, Vec3 at, float woolCost) {
    GameObject* go = w.Create("WoolStore");
    BoxCollider* box = Zone(go, at);
    Canvas* canvas = UiFactory::CreateCanvas(w.scene(), "WoolStoreCanvas");
    RectTransform* panel = UiFactory::CreateElement(canvas->transform(), "Panel", {0.f, 0.f}, {300.f, 200.f});
    group = panel->gameObject().AddComponent<CanvasGroup>();
    woolText = UiFactory::CreateText(panel->transform(), "Wool", {0.f, 40.f}, {200.f, 40.f}, "");
    coinText = UiFactory::CreateText(panel->transform(), "Coins", {0.f, 0.f}, {200.f, 40.f}, "");
    sell = UiFactory::CreateButton(panel->transform(), "Sell", {0.f, -60.f}, {200.f, 60.f}, "SELL");
    goldStack = &w.Create("GoldStack", &go->transform())->transform();
    goldStack->SetLocalPosition({0.f, 1.f, 0.f});
    store = go->AddComponent<WoolStore>([&](WoolStore& s) {
        s._collider = box;
        s._mask = LayerSet::Of(kShepherdLayer);
        s._woolText = woolText;
        s._coinText = coinText;
        s._woolCost = woolCost;
        s._canvasGroup = group;
        s._goldStack = goldStack;
    });
    // Added after the store exists, because the lambda copies the pointer at this moment. It holds
    // the component and not the rig.
    sell->onClick.AddListener([s = store] { s->OnSellButton(); });
}

namespace {
Prefab BurstPrefab(const char* name) {
    return Prefab(name, [](GameObject& root) {
        root.AddComponent<PoolObject>();
        root.AddComponent<ParticleSystem>([](ParticleSystem& p) {
            // With no steady rate and no looping, the one burst of 20 at time 0 is all the effect
            // emits.
            p.looping = false;
            p.duration = 1.f;
            p.rateOverTime = 0.f;
            p.bursts = {{0.f, 20}};
        });
    });
}

Transform* Point(TestWorld& w, const char* name, Vec3 at, Quat rotation = Quat::identity()) {
    GameObject* go = w.Create(name);
    go->transform().SetPositionAndRotation(at, rotation);
    return &go->transform();
}
}  // namespace

// The builder of the sheep prefab captures this rig and reads its data when a sheep is
// instantiated, so the rig has to outlive that and must not move.
ShearingRig::ShearingRig(TestWorld& world)
    : w(world),
      layers(SetUpDummyLayers(world.scene())),
      data(TestSheepData()),
      sheepPrefab("Sheep",
                  [this](GameObject& root) {
                      BuildSheep(root, data);
                      root.SetLayer(kSheepLayer);
                      root.AddComponent<SphereCollider>([](SphereCollider& c) {
                          c.SetRadius(0.4f);
                          c.SetTrigger(true);
                      });
                  }),
      dummyPrefab("DummySheep", [](GameObject& root) { BuildDummy(root); }),
      burstPrefab(BurstPrefab("WoolBurst")),
      waterPrefab(BurstPrefab("Water")) {
    if (!w.scene().FindFirstObjectOfType<HapticManager>()) w.Create("Haptics")->AddComponent<HapticManager>();
    pool = w.Create("Pool")->AddComponent<PoolManager>();
    // Centred half a unit down and 1 unit high, the slab has its top at y 0, where landed sheep
    // are expected. It reaches 40 units each way, which includes the machines at 30.
    ground = AddBox(w.scene(), "Ground", {0.f, -0.5f, 0.f}, {80.f, 1.f, 80.f}, layers.ground);
}

Sheep* ShearingRig::AddSheep(Vec3 at, bool full) {
    GameObject* go = w.scene().Instantiate(sheepPrefab, at, Quat::identity());
    auto* s = go->GetComponent<Sheep>();
    // Init comes before Show, so a full sheep is shown on an initialised object. A sheep left
    // hungry can be made full later with the same Show call.
    s->Init(nullptr, 2.f);
    if (full) s->Show(at, Quat::identity(), true);
    return s;
}

DummySheep* ShearingRig::DummyOf(const Sheep* s) const {
    // Inactive dummies are searched too, because a dummy is switched off while it waits at the
    // throat.
    for (DummySheep* d : w.scene().FindObjectsOfType<DummySheep>(true))
        if (d->sourceSheep() == s) return d;
    return nullptr;
}

int ShearingRig::DummiesInUse() const {
    int n = 0;
    // In use means not parented to the pool, so a dummy hidden at the throat still counts; the
    // comparison adds 0 or 1.
    for (DummySheep* d : w.scene().FindObjectsOfType<DummySheep>(true))
        n += d->transform().parent() != &pool->transform();
    return n;
}

SuckerRig::SuckerRig(TestWorld& w, ShearingRig& rig, ShavingMachine* machine, Vec3 at, float radius,
                     float rotationSpeed) {
    pivot = Point(w, "TubePivot", at + Vec3{0.f, 3.f, 0.f});
    throat = Point(w, "TubeThroat", at + Vec3{0.f, 3.f, 0.f});
    defaultLook = Point(w, "DefaultLookTarget", at + Vec3{0.f, 3.f, -5.f});
    // The glass tank: a floor above the ground and four walls, on the default layer, which
    // a carried dummy meets.
    const Vec3 tank = at + Vec3{4.f, 0.f, 0.f};
    // The floor's top lies at 0.6 and the walls run from 0.5 to 2.5, with inner faces 1 unit from
    // the centre. The walls are 2.2 long so that they close the corners.
    AddBox(w.scene(), "TankFloor", tank + Vec3{0.f, 0.5f, 0.f}, {2.f, 0.2f, 2.f});
    AddBox(w.scene(), "TankWallX+", tank + Vec3{1.05f, 1.5f, 0.f}, {0.1f, 2.f, 2.2f});
    AddBox(w.scene(), "TankWallX-", tank + Vec3{-1.05f, 1.5f, 0.f}, {0.1f, 2.f, 2.2f});
    AddBox(w.scene(), "TankWallZ+", tank + Vec3{0.f, 1.5f, 1.05f}, {2.2f, 2.f, 0.1f});
    AddBox(w.scene(), "TankWallZ-", tank + Vec3{0.f, 1.5f, -1.05f}, {2.2f, 2.f, 0.1f});
    tankSpawn = Point(w, "GlassTankSpawnPoint", tank + Vec3{0.f, 1.5f, 0.f});
    // Turned 90 degrees about y, the point faces +x. It lies 0.4 units beyond the outer face of
    // the +x wall and above the wall tops, so a thrown dummy starts clear of the tank.
    outlet = Point(w, "SheepShootOutPoint", tank + Vec3{1.5f, 3.f, 0.f}, Quat::Euler(0.f, 90.f, 0.f));
    GameObject* emitter = w.Create("WoolParticles");
    emitter->transform().SetPosition(tank + Vec3{0.f, 3.f, 0.f});
    particles = emitter->AddComponent<ParticleSystem>([](ParticleSystem& p) { p.playOnAwake = false; });

    GameObject* go = w.Create("SheepSucker");
    // Position and collider come first because the sucker takes its search centre and radius from
    // them when it is made.
    go->transform().SetPosition(at);
    go->AddComponent<SphereCollider>([&](SphereCollider& c) {
        c.SetRadius(radius);
        c.SetTrigger(true);
    });
    sucker = go->AddComponent<SheepSucker>([&](SheepSucker& s) {
        s._layerMask = LayerSet::Of(kSheepLayer);
        s._tubePivot = pivot;
        s._rotationSpeed = rotationSpeed;
        s._dummySheepTemplate = &rig.dummyPrefab;
        s._tubeThroat = throat;
        s._glassTankSpawnPoint = tankSpawn;
        s._woolParticles = particles;
        s._sheepShootOutPoint = outlet;
        s._shavingMachine = machine;
        s._defaultLookTarget = defaultLook;
        s.onSheepSuck.AddListener([this] { ++sucks; });
    });
}

// The path runs along +x at height 1, its points 2, 4 and 6 units from the washer and facing the
// way it leads, so the throw at the end also goes toward +x.
WasherRig::WasherRig(TestWorld& w, ShearingRig& rig, ShavingMachine* machine, float shaveRate, Vec3 at, float radius) {
    const Quat alongX = Quat::Euler(0.f, 90.f, 0.f);
    startPoint = Point(w, "StartPoint", at + Vec3{2.f, 1.f, 0.f}, alongX);
    shavePoint = Point(w, "ShavePoint", at + Vec3{4.f, 1.f, 0.f}, alongX);
    endPoint = Point(w, "EndPoint", at + Vec3{6.f, 1.f, 0.f}, alongX);
    woolPlace = Point(w, "WoolParticlePlace", at + Vec3{4.f, 2.f, 0.f});
    waterPlace = Point(w, "WaterParticlePlace", at + Vec3{3.f, 2.f, 0.f});
    // The washer gets a parent of its own, so a test can tell that effects are placed beside the
    // washer and not at the scene's root.
    GameObject* holder = w.Create("WasherHolder");
    GameObject* go = w.Create("SheepWasher", &holder->transform());
    go->transform().SetPosition(at);
    go->AddComponent<SphereCollider>([&](SphereCollider& c) {
        c.SetRadius(radius);
        c.SetTrigger(true);
    });
    washer = go->AddComponent<SheepWasher>([&](SheepWasher& s) {
        s._layerMask = LayerSet::Of(kSheepLayer);
        s._dummySheepTemplate = &rig.dummyPrefab;
        s._shavingMachine = machine;
        s._startPoint = startPoint;
        s._shavePoint = shavePoint;
        s._endPoint = endPoint;
        s._woolBurstParticleTemplate = &rig.burstPrefab;
        s._waterParticleTemplate = &rig.waterPrefab;
        s._waterParticlePlace = waterPlace;
        s._woolParticlePlace = woolPlace;
        // In seconds: the wait between two sheep, and also the base for the last slide, which
        // takes a fifth of it.
        s._shaveRate = shaveRate;
    });
}

}  // namespace meadow::test
