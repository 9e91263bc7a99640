/*
 * Checks the small shared helpers: the Singleton lookup, showing and hiding through DisplayBase,
 * and the arithmetic and shuffling in Extensions. The singleton tests read both the instance found
 * and the number of logged misses, because a cached instance and a repeated search look alike from
 * the outside. The cached instance outlives a single call, so one test runs two worlds in a row to
 * show that it does not carry over.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "src/core/DisplayBase.h"
#include "src/core/Extensions.h"
#include "src/core/Singleton.h"
#include "tests/support/TestWorld.h"

namespace meadow {
namespace {

class Manager : public Singleton<Manager> {
public:
    int id = 0;
};

TEST(SingletonTest, FindsTheFirstActiveInstanceAndCachesIt) {
    test::TestWorld w;
    GameObject* off = w.Create("off");
    // Deactivated before the component is added, so the first Manager created is one that the
    // lookup has to pass over.
    off->SetActive(false);
    off->AddComponent<Manager>([](Manager& m) { m.id = 1; });
    w.Create("first")->AddComponent<Manager>([](Manager& m) { m.id = 2; });
    w.Create("second")->AddComponent<Manager>([](Manager& m) { m.id = 3; });
    ASSERT_NE(Manager::instance(), nullptr);
    EXPECT_EQ(Manager::instance()->id, 2);
    off->SetActive(true);
    EXPECT_EQ(Manager::instance()->id, 2) << "the cached instance is kept";
    EXPECT_EQ(w.log().CountGame("_instance is null"), 0);
}

TEST(SingletonTest, LogsEveryMissAndSearchesAgainAfterDestruction) {
    test::TestWorld w;
    EXPECT_EQ(Manager::instance(), nullptr);
    EXPECT_EQ(Manager::instance(), nullptr);
    EXPECT_EQ(w.log().CountGame("_instance is null"), 2);

    GameObject* a = w.Create("a");
    a->AddComponent<Manager>([](Manager& m) { m.id = 10; });
    ASSERT_NE(Manager::instance(), nullptr);
    EXPECT_EQ(Manager::instance()->id, 10);

    w.Create("b")->AddComponent<Manager>([](Manager& m) { m.id = 20; });
    // The second Manager exists before the first goes, and the step lets the destruction take
    // effect, so the next lookup has to search again and find id 20.
    w.scene().Destroy(a);
    w.Step(1);
    ASSERT_NE(Manager::instance(), nullptr);
    EXPECT_EQ(Manager::instance()->id, 20);
    EXPECT_EQ(w.log().CountGame("_instance is null"), 2);
}

TEST(SingletonTest, AnInstanceFromAnEarlierSceneIsNotKept) {
    {
        // The inner scope ends this world before the next begins; the miss counted below is in the
        // second world's own log.
        test::TestWorld w;
        w.Create("a")->AddComponent<Manager>([](Manager& m) { m.id = 1; });
        ASSERT_NE(Manager::instance(), nullptr);
    }
    test::TestWorld w;
    EXPECT_EQ(Manager::instance(), nullptr);
    EXPECT_EQ(w.log().CountGame("_instance is null"), 1);
}

TEST(DisplayBaseTest, ShowAndHideToggleItsOwnObject) {
    test::TestWorld w;
    GameObject* panel = w.Create("panel");
    GameObject* child = w.Create("child", &panel->transform());
    auto* d = panel->AddComponent<DisplayBase>();
    d->Hide();
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_FALSE(child->activeInHierarchy());
    // Hiding the parent leaves the child's own flag alone, which is why Show brings the child back
    // without touching it.
    EXPECT_TRUE(child->activeSelf());
    d->Show();
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_TRUE(child->activeInHierarchy());
}

TEST(ExtensionsTest, RemapLerpAndYards) {
    struct RemapCase {
        float v, f1, t1, f2, t2, expected;
    };
    // Columns follow the arguments: value, source range, target range. The last row is half way
    // from 1 to 3, so half way from 10 down to 0, which is 5.
    const RemapCase remaps[] = {
        {5, 0, 10, 0, 100, 50},
        {15, 0, 10, 0, 100, 150},   // no clamping above
        {-5, 0, 10, 0, 100, -50},   // nor below
        {2, 1, 3, 10, 0, 5},        // reversed target range
    };
    for (auto& c : remaps) EXPECT_FLOAT_EQ(Extensions::Remap(c.v, c.f1, c.t1, c.f2, c.t2), c.expected);

    EXPECT_FLOAT_EQ(Extensions::Lerp(2, 4, 0.5f), 3);
    EXPECT_FLOAT_EQ(Extensions::Lerp(2, 4, 1.5f), 4);   // clamped
    EXPECT_FLOAT_EQ(Extensions::Lerp(2, 4, -1.f), 2);
    EXPECT_FLOAT_EQ(Extensions::ToYards(Vec2(10, 20)), 239.2f);
    // The same y gave 239.2 with x = 10, so y contributes nothing on its own.
    EXPECT_FLOAT_EQ(Extensions::ToYards(Vec2(0, 20)), 0.f);
}

TEST(ExtensionsTest, ShuffleKeepsEveryElementAndMovesThem) {
    std::vector<int> list(200);
    for (int i = 0; i < 200; ++i) list[static_cast<std::size_t>(i)] = i;
    std::vector<int> shuffled = list;
    Extensions::Shuffle(shuffled);
    EXPECT_NE(shuffled, list);  // one chance in 200! of a false alarm
    // Sorting both proves that nothing was lost or duplicated, which the inequality above cannot
    // show.
    std::sort(shuffled.begin(), shuffled.end());
    EXPECT_EQ(shuffled, list);

    // Lists with nothing to swap must come through unchanged.
    std::vector<std::string> empty, one{"x"};
    Extensions::Shuffle(empty);
    Extensions::Shuffle(one);
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(one, std::vector<std::string>{"x"});
}

} // namespace
} // namespace meadow
