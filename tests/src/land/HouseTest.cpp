/*
 * Builds a small meadow around the house and checks how the saved or bought level drives the land
 * size, fence, grass, camera point and preview text. HouseWorld writes the save values, creates
 * the objects and wires them by pointer; the tests then act through the upgrade, the game manager
 * or the shepherd's position and step the world so that timed changes can happen. An upgrade
 * changes the land size at once, while the fence and then the grass follow in later steps. The
 * expected figures rest on the fixture's defaults: 10 units a side plus 1 per level.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/nav/NavMeshSurface.h"
#include "engine/nav/NavWorld.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/SphereCollider.h"
#include "engine/ui/Text.h"
#include "src/camera/CameraFollow.h"
#include "src/game/GameManager.h"
#include "src/game/UpgradeableObject.h"
#include "src/grass/GrassField.h"
#include "src/grass/GrassRenderer.h"
#include "src/grass/GridManager.h"
#include "src/land/FenceGenerator.h"
#include "src/land/House.h"
#include "src/misc/HapticManager.h"
#include "src/player/Interactor.h"
#include "tests/src/game/GameTestKit.h"
#include "tests/src/game/LoadStandIns.h"

namespace meadow {
namespace {

constexpr int kShepherdLayer = 3;
// From near to far is (0, 50, 50), so a fiftieth of the way moves the camera by (0, 1, 1). Level 0
// rests at (0, 21, 6), which puts the camera point at (0, 11, -2) once the follow offset is taken
// off.
const Vec3 kNearPose{0.f, 20.f, 5.f}, kFarPose{0.f, 70.f, 55.f}, kFollowOffset{0.f, 10.f, 8.f};

// The land as the meadow scene assembles it: ground, fence, grass field and grid, the camera
// and its two house poses, the upgrade with its coins, the haptic manager, the house and its
// zone, a shepherd, and last the game controller, whose load initialises the house.
struct HouseWorld {
    test::TestWorld w;
    NumberDisplay* coins = nullptr;
    UpgradeableObject* upgrade = nullptr;
    GrassField* grass = nullptr;
    FenceGenerator* fence = nullptr;
    CameraFollow* follow = nullptr;
    Transform* nearPose = nullptr;
    Text* preview = nullptr;
    House* house = nullptr;
    GameObject* shepherd = nullptr;
    GameManager* gm = nullptr;

    explicit HouseWorld(int savedLevel, Vec2 minLand = {10.f, 10.f}, float factor = 0.1f) {
        // The saved values go in first, so a component that reads its key while being added
        // already finds them.
        w.saves().SetInt("coins", 1000);
        w.saves().SetInt("house", savedLevel);
        coins = test::MakeCounter(w, "coins");
        upgrade = w.Create("house upgrade")->AddComponent<UpgradeableObject>([&](UpgradeableObject& u) {
            u._minUpgradeCost = 100;
            u._upgradeCostFactor = 0;
            u._cashSource = coins;
            u._saveName = "house";
        });
        w.Create("haptics")->AddComponent<HapticManager>();
        w.Create("grid")->AddComponent<GridManager>([](GridManager& g) { g._cellSize = 1.f; });
        NavMeshSurface* ground = w.Create("ground")->AddComponent<NavMeshSurface>();
        fence = w.Create("fence")->AddComponent<FenceGenerator>(
            [&](FenceGenerator& f) { f._groundNavigationSurface = ground; });
        GameObject* field = w.Create("grass");
        field->AddComponent<GrassRenderer>();
        grass = field->AddComponent<GrassField>();

        GameObject* cam = w.Create("camera");
        follow = cam->AddComponent<CameraFollow>([](CameraFollow& c) {
            c.followSpeed = 2.f;
            c.rotationSpeed = 2.f;
            c.offset = kFollowOffset;
        });
        nearPose = &w.Create("near pose")->transform();
        nearPose->SetPosition(kNearPose);
        nearPose->SetRotation(Quat::Euler(50.f, 0.f, 0.f));
        Transform* farPose = &w.Create("far pose")->transform();
        farPose->SetPosition(kFarPose);
        preview = w.Create("preview")->AddComponent<Text>();

        GameObject* h = w.Create("house");
        h->transform().SetPosition({20.f, 0.f, 0.f});
        // The trigger box spans x 18 to 22 and z -2 to 2, which leaves the shepherd's start at
        // (-5, 0, -5) well outside it.
        auto* zone = h->AddComponent<BoxCollider>([](BoxCollider& b) {
            b.SetSize({4.f, 2.f, 4.f});
            b.SetTrigger(true);
        });
        house = h->AddComponent<House>([&](House& x) {
            x._collider = zone;
            x._mask = LayerSet::Of(kShepherdLayer);
            x._minLandSize = minLand;
            x._landUpgradeFactor = factor;
            x._nextUpgradePreview = preview;
            x._minCameraPosition = nearPose;
            x._maxCameraPosition = farPose;
            x._cameraFollow = follow;
            x._upgradeable = upgrade;
            x._fence = fence;
        });

        shepherd = w.Create("shepherd");
        shepherd->SetLayer(kShepherdLayer);
        shepherd->transform().SetPosition({-5.f, 0.f, -5.f});
        shepherd->SetActive(false);
        shepherd->AddComponent<SphereCollider>([](SphereCollider& s) { s.SetRadius(0.5f); });
        shepherd->AddComponent<Interactor>();
        auto* standIn = shepherd->AddComponent<test::StandInShepherd>();
        gm = w.Create("game")->AddComponent<GameManager>([&](GameManager& g) {
            g.shepherd = standIn;
            g._house = house;
        });
    }

    int Count(HapticKind kind) {
        return static_cast<int>(std::count(w.haptics().played.begin(), w.haptics().played.end(), kind));
    }
    // Looks at root objects alone, so a match parented under another object is not counted.
    int Objects(const std::string& name) {
        int n = 0;
        for (GameObject* g : w.scene().roots()) n += g->name == name;
        return n;
    }
};

void ExpectNear(Vec3 a, Vec3 b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-3f) << what;
}

TEST(HouseTest, TheLoadLaysOutTheLandAndCameraPointOfTheSavedLevel) {
    struct Case {
        int level;
        Vec2 land;
        float along;  // share of the way from the near pose to the far one
    };
    // The camera share is (level + 1) / 50, capped at 1: level 3 gives 4/50, level 49 reaches the
    // far pose, and level 60 stays there although its land still grows to 70 a side.
    const std::vector<Case> cases = {
        {0, {10.f, 10.f}, 1.f / 50.f}, {3, {13.f, 13.f}, 4.f / 50.f}, {48, {58.f, 58.f}, 49.f / 50.f},
        {49, {59.f, 59.f}, 1.f},       {60, {70.f, 70.f}, 1.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        HouseWorld h(c.level);
        EXPECT_EQ(h.house->landSize(), c.land);
        EXPECT_EQ(h.grass->size(), c.land);
        EXPECT_EQ(h.fence->size(), c.land);
        ASSERT_NE(h.house->cameraPosition(), nullptr);
        EXPECT_EQ(h.house->cameraPosition()->gameObject().name, "Camera_Position");
        ExpectNear(h.house->cameraPosition()->position() + kFollowOffset, kNearPose + (kFarPose - kNearPose) * c.along,
                   "the follow camera comes to rest on the camera point");
        // Probes the middle of the land's -z edge, z = -6.5 at level 3, so the walkable surface
        // must reach the border of the saved size.
        EXPECT_TRUE(h.w.scene().GetSystem<NavWorld>().IsOnNavMesh({0.f, 0.f, -c.land.y * 0.5f}, 0.05f));
    }
}

TEST(HouseTest, ThePreviewShowsTheAreaAndTheNextGainRoundedOnce) {
    HouseWorld h(3);
    // 13 x 13 = 169 square metres is about 202.1 square yards and the next 14 x 14 = 196 is about
    // 234.4, a difference of 32.3 that shows as 32.
    EXPECT_EQ(h.preview->text, "LAND SIZE : 202<color=#00ff00ff> (+32) </color> YARDS");
    struct Case {
        float cur, next;
        const char* text;
    };
    // The gain is rounded from the exact difference: 234.4 - 202.6 = 31.8 gives 32. A gain of
    // exactly 0.5 goes up to 1, and a seven-digit area is written without grouping or an exponent.
    for (const Case& c : std::vector<Case>{
             {202.6f, 234.4f, "LAND SIZE : 203<color=#00ff00ff> (+32) </color> YARDS"},  // not 234 - 203
             {0.f, 0.4f, "LAND SIZE : 0<color=#00ff00ff> (+0) </color> YARDS"},
             {1234567.f, 1234567.5f, "LAND SIZE : 1234567<color=#00ff00ff> (+1) </color> YARDS"},
         })
        EXPECT_EQ(House::PreviewText(c.cur, c.next), c.text);
}

TEST(HouseTest, AnUpgradeGrowsTheLandOverASecondAndBlocksUpgradesUntilItIsDone) {
    HouseWorld h(0);
    h.upgrade->TryUpgrade();
    EXPECT_EQ(h.upgrade->level(), 1);
    // The block is in place when TryUpgrade returns, before any step has run, so a second try in
    // the same frame is refused too.
    EXPECT_TRUE(h.upgrade->forceNoUpgrade);
    EXPECT_EQ(h.house->landSize(), Vec2(11.f, 11.f));
    EXPECT_EQ(h.preview->text, "LAND SIZE : 145<color=#00ff00ff> (+28) </color> YARDS") << "the new level's figures";
    // Taken after the first purchase, so the later comparison shows that a refused try costs
    // nothing.
    const int coinsDuring = h.coins->value();
    const int pointsBefore = h.grass->vertexCount();

    h.w.Step(30);
    h.upgrade->TryUpgrade();
    EXPECT_EQ(h.upgrade->level(), 1) << "no upgrade while the land grows";
    EXPECT_EQ(h.coins->value(), coinsDuring);
    EXPECT_EQ(h.grass->vertexCount(), pointsBefore) << "the grass waits for the fence";
    EXPECT_EQ(h.Count(HapticKind::Success), 0);

    // Thirty steps left the growth running; 65 in total are past its end, when the block lifts,
    // the grass is laid and the success haptic plays.
    h.w.Step(35);
    EXPECT_FALSE(h.upgrade->forceNoUpgrade);
    EXPECT_EQ(h.grass->size(), Vec2(11.f, 11.f));
    EXPECT_GT(h.grass->vertexCount(), pointsBefore);
    EXPECT_EQ(h.fence->size(), Vec2(11.f, 11.f));
    EXPECT_EQ(h.Count(HapticKind::Success), 1);
    h.w.Step(60);
    EXPECT_EQ(h.Count(HapticKind::Success), 1);

    h.upgrade->TryUpgrade();
    EXPECT_EQ(h.upgrade->level(), 2) << "upgrades work again";
}

TEST(HouseTest, ARestartReusesTheCameraPointAndKeepsOneUpgradeListener) {
    HouseWorld h(2);
    Transform* point = h.house->cameraPosition();
    const int points = h.grass->vertexCount();
    // A restart loads the house again, so what the load creates or subscribes must be reused or
    // replaced. With a listener left over from each load, one purchase could start several
    // growths, which the haptic count below would reveal.
    h.gm->RestartGame();
    h.gm->RestartGame();
    EXPECT_EQ(h.house->cameraPosition(), point);
    EXPECT_EQ(h.Objects("Camera_Position"), 1);
    EXPECT_EQ(h.upgrade->onUpgrade.listenerCount(), 1u);
    EXPECT_EQ(h.grass->vertexCount(), points) << "the same size again adds no grass";
    h.upgrade->TryUpgrade();
    h.w.Step(70);
    EXPECT_EQ(h.Count(HapticKind::Success), 1) << "one growth for one upgrade";
    EXPECT_EQ(h.house->landSize(), Vec2(13.f, 13.f));
}

TEST(HouseTest, TheShepherdInTheZoneGetsTheHouseViewAndLeavingGivesTheCameraBack) {
    HouseWorld h(0);
    h.w.Step();
    EXPECT_TRUE(h.shepherd->activeSelf());
    // The shepherd must be the follow target before he enters, as this is what the house has to
    // hand back when he leaves.
    h.follow->target = &h.shepherd->transform();
    h.shepherd->transform().SetPosition({20.f, 0.f, 0.5f});
    h.w.Step(3);
    EXPECT_EQ(h.follow->target.get(), h.house->cameraPosition());
    // The house view comes from two transforms: the camera point, which depends on the level,
    // gives the place and the near pose gives the angle.
    EXPECT_EQ(h.follow->targetRotation.get(), h.nearPose);
    // Out again while the camera is still on its way.
    h.shepherd->transform().SetPosition({-5.f, 0.f, -5.f});
    h.w.Step(3);
    EXPECT_EQ(h.follow->target.get(), &h.shepherd->transform());
    EXPECT_EQ(h.follow->targetRotation.get(), nullptr);
}

}  // namespace
}  // namespace meadow
