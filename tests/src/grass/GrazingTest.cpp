/*
 * Checks how an eaten cell loses its grass and gets it back. Disabling a cell drops its points to
 * y = -10 and starts a routine on the field; after the regrowth time the points return to 0 and
 * the cell is enabled. The tests move the world's clock over a 6 by 6 field and compare vertices,
 * cell flags and the number of running routines, which a resize cuts short.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/time/Time.h"
#include "src/grass/GridInteractor.h"
#include "tests/src/grass/GrassTestKit.h"

namespace meadow {
namespace {

using test::GrassWorld;

// A cell without any points counts as not hidden, so a lost index list can't pass for eaten grass.
bool Hidden(const GrassField& f, const Cell& c) {
    for (int i : c.grassIndices)
        if (f.vertices[static_cast<std::size_t>(i)].y != -10.f) return false;
    return !c.grassIndices.empty();
}
// True for an empty list as well; the caller has already seen Hidden pass on the same cell, which
// proves that it has points.
bool Standing(const GrassField& f, const Cell& c) {
    for (int i : c.grassIndices)
        if (f.vertices[static_cast<std::size_t>(i)].y != 0.f) return false;
    return true;
}

// Eats whatever enabled cell it stands in.
class Grazer : public GridInteractor {
public:
    int meals = 0;

protected:
    void OnGridCellEnter(Cell& cell) override {
        ++meals;
        cell.Disable();
    }
};

struct Meadow : GrassWorld {
    Meadow() {
        field->Init();
        field->ModifySize({6.f, 6.f});
    }
    // The slack absorbs rounding in the summed frame times: a clock at 9.9999999 counts as 10
    // instead of taking one more frame.
    void RunTo(double seconds) {
        while (Time::timeAsDouble() + 1e-6 < seconds) world.Step();
    }
};

TEST(GrazingTest, AnEatenCellIsBareForTheRegrowthTimeThenStandsAndCanBeEatenAgain) {
    Meadow m;
    m.RunTo(10.0);
    std::shared_ptr<Cell> cell = m.grid().GetCell({0.f, 0.f, -3.f});
    ASSERT_TRUE(cell);
    const int others = static_cast<int>(m.field->vertices.size() - cell->grassIndices.size());
    cell->Disable();
    EXPECT_TRUE(Hidden(*m.field, *cell)) << "hidden at once, in the frame it was eaten";
    EXPECT_TRUE(m.renderer->needsRepaint());
    int stillStanding = 0;
    for (const Vec3& v : m.field->vertices) stillStanding += v.y == 0.f;
    EXPECT_EQ(stillStanding, others) << "only that cell's points";

    // Eaten at 10 s with a regrowth time of 30 s, the cell is due at 40 s. 39.9 falls just before
    // that, and the extra frame after 40 lets the routine resume.
    m.RunTo(39.9);
    EXPECT_TRUE(Hidden(*m.field, *cell));
    EXPECT_FALSE(cell->enabled);
    m.RunTo(40.0 + m.world.frameTime());
    EXPECT_TRUE(Standing(*m.field, *cell));
    EXPECT_TRUE(cell->enabled);
    EXPECT_EQ(m.routines(), 0);

    // A grazer standing there eats it again on its next physics step.
    GameObject* sheep = m.world.Create("Sheep");
    sheep->transform().SetPosition({0.f, 0.f, -3.f});
    auto* grazer = sheep->AddComponent<Grazer>([&](Grazer& gz) { gz._interactionPoint = &sheep->transform(); });
    m.world.Step(2);
    EXPECT_TRUE(Hidden(*m.field, *cell));
    EXPECT_EQ(grazer->meals, 1);
}

TEST(GrazingTest, AGrazerStayingOnBareGroundStartsNothingMoreUntilTheGrassIsBack) {
    Meadow m;
    m.field->_grassRegenerationTime = 2.f;
    GameObject* sheep = m.world.Create("Sheep");
    sheep->transform().SetPosition({1.2f, 0.f, -2.2f});
    auto* grazer = sheep->AddComponent<Grazer>([&](Grazer& gz) { gz._interactionPoint = &sheep->transform(); });
    m.world.Step(60);  // a second
    EXPECT_EQ(grazer->meals, 1);
    EXPECT_EQ(m.routines(), 1);
    // 60 + 66 frames make 2.1 s, past the 2 s wait. The first routine has ended and the second
    // meal has started its own, so the count is 1 again.
    m.world.Step(66);  // past the regrowth: it eats again at once
    EXPECT_EQ(grazer->meals, 2);
    EXPECT_TRUE(Hidden(*m.field, *grazer->cell()));
    EXPECT_EQ(m.routines(), 1);
}

TEST(GrazingTest, AResizeStandsAllGrassAtOnceAndNoOldRoutineEverFinishes) {
    Meadow m;
    std::shared_ptr<Cell> a = m.grid().GetCell({0.f, 0.f, -1.f}), b = m.grid().GetCell({2.f, 0.f, -4.f});
    a->Disable();
    m.world.Advance(5.0);
    b->Disable();
    ASSERT_EQ(m.routines(), 2);
    m.field->ModifySize({8.f, 7.f});
    EXPECT_EQ(m.routines(), 0);
    for (const Vec3& v : m.field->vertices) ASSERT_EQ(v.y, 0.f);
    for (const auto& c : m.grid().cells)
        if (c) {
            ASSERT_TRUE(c->enabled);
        }
    // Forty seconds outlast both 30 s waits, so a surviving routine would have enabled its cell by
    // now. The shared pointers a and b keep the dropped cells readable.
    m.world.Advance(40.0);
    EXPECT_FALSE(a->enabled) << "the dropped cells are never enabled by their old routines";
    EXPECT_FALSE(b->enabled);
    for (const Vec3& v : m.field->vertices) ASSERT_EQ(v.y, 0.f);
    EXPECT_EQ(m.grid().GetCell({0.f, 0.f, -1.f})->grassIndices, a->grassIndices) << "the same points, filed anew";
}

TEST(GrazingTest, TheRegrowthTimeIsReadWhenEachRoutineStartsItsWait) {
    Meadow m;
    int doneLong = 0, doneShort = 0, doneEmpty = 0;
    const std::vector<int> first = m.grid().GetCell({0.f, 0.f, -1.f})->grassIndices;
    const std::vector<int> second = m.grid().GetCell({2.f, 0.f, -4.f})->grassIndices;
    const std::vector<int> none;
    // This wait starts with the default 30 s, the later ones with 5 s. At 5.1 s the short ones are
    // over; 25 s more makes 30.1, past the long one.
    m.field->TemporaryHideGrassByIndices(first, [&] { ++doneLong; });
    m.field->_grassRegenerationTime = 5.f;
    m.field->TemporaryHideGrassByIndices(second, [&] { ++doneShort; });
    m.field->TemporaryHideGrassByIndices(none, [&] { ++doneEmpty; });  // only waits, then calls back
    m.field->TemporaryHideGrassByIndices(none, nullptr);
    m.world.Advance(5.1);
    EXPECT_EQ(doneShort, 1);
    EXPECT_EQ(doneEmpty, 1);
    EXPECT_EQ(doneLong, 0);
    EXPECT_EQ(m.field->vertices[static_cast<std::size_t>(second[0])].y, 0.f);
    EXPECT_EQ(m.field->vertices[static_cast<std::size_t>(first[0])].y, -10.f);
    m.world.Advance(25.0);
    EXPECT_EQ(doneLong, 1);
    EXPECT_EQ(m.routines(), 0);
}

}  // namespace
}  // namespace meadow
