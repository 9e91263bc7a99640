/*
 * Checks how poses, active state and lookups behave when objects are moved, re-parented, built
 * from prefabs or destroyed. Most tests set up a small TestWorld and compare results with values
 * worked out by hand. Marker is the probe component: it carries a value to recognise it by and
 * records what Awake could see, which shows when hooks ran relative to building.
 */
#include <gtest/gtest.h>

#include "engine/scene/Prefab.h"
#include "tests/support/TestWorld.h"

namespace meadow {
namespace {

// Compares axis by axis with a tolerance, since rotations leave rounding errors. A failure reports
// a line in this helper, not the caller's.
void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(TransformTest, ChildWorldPoseFollowsItsParent) {
    test::TestWorld w;
    Transform& parent = w.Create("p")->transform();
    Transform& child = w.Create("c", &parent)->transform();
    parent.SetPosition({10, 0, 0});
    parent.SetRotation(Quat::Euler(0, 90, 0));
    parent.SetLocalScale({2, 2, 2});
    child.SetLocalPosition({0, 0, 1});
    // The parent's quarter turn about y takes local (0, 0, 1) to (1, 0, 0), its scale doubles
    // that, and its position adds 10 on x.
    ExpectNear(child.position(), {12, 0, 0});
    ExpectNear(child.forward(), Vec3::right());
    ExpectNear(child.lossyScale(), {2, 2, 2});
    child.SetPosition({10, 4, 0});
    // The world offset from the parent is (0, 4, 0). The turn about y leaves it alone and the
    // scale of 2 halves it.
    ExpectNear(child.localPosition(), {0, 2, 0});
    ExpectNear(child.InverseTransformPoint(child.TransformPoint({1, 2, 3})), {1, 2, 3});
    // Moving the parent again moves the cached child too.
    parent.SetPosition({0, 0, 0});
    ExpectNear(child.position(), {0, 4, 0});
}

TEST(TransformTest, SetUpPointsTheUpAxisInWorldSpace) {
    test::TestWorld w;
    Transform& parent = w.Create("planet side")->transform();
    Transform& body = w.Create("body", &parent)->transform();
    parent.SetRotation(Quat::Euler(30, 45, 0));
    // Includes straight down, where many turn axes are equally short, and vectors that are not
    // unit length.
    const Vec3 dirs[] = {{0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {0, 0, -3}, {2, -1, 0.5f}};
    for (Vec3 d : dirs) {
        body.SetUp(d);
        ExpectNear(body.up(), d.normalized());
        // The shortest turn from rest, whatever the parent: no twist about the new up.
        EXPECT_NEAR(Quat::Angle(Quat::identity(), body.rotation()), Vec3::Angle(Vec3::up(), d), 0.05f);
    }
    // A zero vector gives no direction, so the rotation must stay exactly as it was.
    const Quat before = body.rotation();
    body.SetUp(Vec3::zero());
    EXPECT_TRUE(body.rotation() == before);
}

TEST(TransformTest, ReparentingKeepsOrResetsTheWorldPose) {
    test::TestWorld w;
    Transform& a = w.Create("a")->transform();
    Transform& b = w.Create("b")->transform();
    b.SetPosition({5, 0, 5});
    b.SetRotation(Quat::Euler(0, 45, 0));
    a.SetPosition({1, 2, 3});

    a.SetParent(&b, true);
    ExpectNear(a.position(), {1, 2, 3});
    EXPECT_EQ(b.childCount(), 1);
    // Once a is a child, b is the one root left.
    EXPECT_TRUE(w.scene().roots().size() == 1u);

    a.SetParent(nullptr, true);
    ExpectNear(a.position(), {1, 2, 3});
    a.SetLocalPosition({1, 0, 0});
    a.SetParent(&b, false);  // local values kept: world pose moves with the new parent
    ExpectNear(a.localPosition(), {1, 0, 0});
    // Euler(0, 45, 0) takes (1, 0, 0) to about (0.707, 0, -0.707), so a lands near (5.707, 0,
    // 4.293).
    ExpectNear(a.position(), Vec3(5, 0, 5) + Quat::Euler(0, 45, 0) * Vec3(1, 0, 0));

    // No cycles.
    b.SetParent(&a);
    // a is already under b, so the call is refused and b stays a root.
    EXPECT_EQ(b.parent(), nullptr);
}

TEST(TransformTest, ReparentingUnderAnInactiveObjectDeactivates) {
    test::TestWorld w;
    GameObject* off = w.Create("off");
    off->SetActive(false);
    GameObject* go = w.Create("go");
    go->transform().SetParent(&off->transform());
    EXPECT_FALSE(go->activeInHierarchy());
    go->transform().SetParent(nullptr);
    // Coming back active shows that the parent's state masked the object's own flag without
    // overwriting it.
    EXPECT_TRUE(go->activeInHierarchy());
}

struct Marker : Component {
    int value = 0;
    // Stays -1 until Awake runs, so 0 can only mean that Awake ran and saw no children.
    int childrenSeenInAwake = -1;
    void Awake() override { childrenSeenInAwake = transform().childCount(); }
};

TEST(PrefabTest, InstancesAreBuiltWholeBeforeTheirHooksRun) {
    test::TestWorld w;
    // The Marker is added before the Wool child. If Awake ran inside AddComponent it would count 0
    // children; the expected 1 shows that hooks wait until the whole recipe has run.
    Prefab prefab("Sheep", [](GameObject& root) {
        root.AddComponent<Marker>([](Marker& m) { m.value = 7; });
        root.scene().CreateObject("Wool", &root.transform())->AddComponent<Marker>();
    });
    GameObject* a = w.scene().Instantiate(prefab, {1, 0, 2}, Quat::Euler(0, 90, 0));
    GameObject* b = w.scene().Instantiate(prefab);
    EXPECT_EQ(a->name, "Sheep");
    EXPECT_EQ(a->GetComponent<Marker>()->value, 7);
    EXPECT_EQ(a->GetComponent<Marker>()->childrenSeenInAwake, 1);
    ExpectNear(a->transform().position(), {1, 0, 2});
    EXPECT_NE(a->GetComponent<Marker>(), b->GetComponent<Marker>());
    EXPECT_TRUE(a->transform().GetChild(0)->gameObject().activeInHierarchy());
}

TEST(PrefabTest, TheTemplateCanBeInspectedWithoutPlacingACopy) {
    test::TestWorld w;
    int built = 0;
    Prefab prefab("Dummy", [&](GameObject& root) {
        ++built;
        root.AddComponent<Marker>();
    });
    // A prefab without a recipe still yields a template, just one with no components from a
    // recipe.
    Prefab other("Other", nullptr);
    EXPECT_NE(prefab.instanceId(), other.instanceId());
    GameObject& t = prefab.Template();
    ASSERT_NE(t.GetComponent<Marker>(), nullptr);
    EXPECT_FALSE(t.GetComponent<Marker>()->awake());
    EXPECT_FALSE(t.activeInHierarchy());
    // Asking again returns the same object, and the recipe is not run a second time.
    EXPECT_EQ(&prefab.Template(), &t);
    EXPECT_EQ(built, 1);
    // The template is kept out of the world's scene, so neither the count nor a search by type
    // finds it.
    EXPECT_EQ(w.scene().objectCount(), 0u);
    EXPECT_EQ(w.scene().FindFirstObjectOfType<Marker>(), nullptr);
    EXPECT_EQ(other.Template().GetComponent<Marker>(), nullptr);
}

TEST(PrefabTest, BuildingATemplateNeverMakesItsHolderTheActiveScene) {
    // The active scene is global state, so it is cleared first to keep the result independent of
    // whatever ran earlier.
    Scene::SetActive(nullptr);
    Prefab prefab("Loose", [](GameObject& root) { root.AddComponent<Marker>(); });
    prefab.Template();
    EXPECT_EQ(Scene::active(), nullptr);
}

TEST(SceneTest, LayersByNameAndTheCollisionMatrix) {
    test::TestWorld w;
    Scene& s = w.scene();
    s.SetLayerName(8, "Ground");
    s.SetLayerName(9, "DummySheep");
    s.SetLayerName(10, "OnlyGround");
    EXPECT_EQ(s.NameToLayer("Ground"), 8);
    EXPECT_EQ(s.NameToLayer("Nope"), -1);
    EXPECT_EQ(s.LayerToName(10), "OnlyGround");
    // The unknown name adds no bit: the mask is 256 + 1024 = 1280.
    EXPECT_EQ(s.GetMask({"Ground", "OnlyGround", "Nope"}).bits, (1u << 8) | (1u << 10));
    EXPECT_TRUE(s.LayersCollide(9, 10));
    // Set as (10, 9) and read both ways round, since a pair has one setting whatever its order.
    // Pairs not named keep colliding.
    s.SetLayerCollision(10, 9, false);
    EXPECT_FALSE(s.LayersCollide(9, 10));
    EXPECT_FALSE(s.LayersCollide(10, 9));
    EXPECT_TRUE(s.LayersCollide(10, 8));
}

TEST(SceneTest, FindByTypeSkipsInactiveAndDestroyedObjects) {
    test::TestWorld w;
    GameObject* off = w.Create("off");
    off->SetActive(false);
    off->AddComponent<Marker>([](Marker& m) { m.value = 1; });
    GameObject* on = w.Create("on");
    on->AddComponent<Marker>([](Marker& m) { m.value = 2; });
    ASSERT_NE(w.scene().FindFirstObjectOfType<Marker>(), nullptr);
    // The inactive object was created first, so getting 2 shows it was skipped and not merely
    // found later.
    EXPECT_EQ(w.scene().FindFirstObjectOfType<Marker>()->value, 2);
    EXPECT_EQ(w.scene().FindObjectsOfType<Marker>(true).size(), 2u);
    EXPECT_EQ(w.scene().Find("on"), on);
    w.scene().Destroy(on);
    w.Step(1);
    // The search need only miss the object after a step. The other Marker still exists, but on an
    // inactive object.
    EXPECT_EQ(w.scene().FindFirstObjectOfType<Marker>(), nullptr);
}

} // namespace
} // namespace meadow
