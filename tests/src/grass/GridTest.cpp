/*
 * Pins down the grid's layout and lookup arithmetic and the way interactors, cells and the field
 * work together on it. Positions map to a row and column, and a slot is empty when its cell held
 * no grass. An interactor looks up the cell under its interaction point on each physics step and
 * reports it while it is enabled; disabling that cell makes the field hide its points in a
 * routine. The first tests use a bare Grid, the later ones a GrassWorld.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "src/grass/Grid.h"
#include "src/grass/GridInteractor.h"
#include "src/grass/NoGrassCircle.h"
#include "tests/src/grass/GrassTestKit.h"

namespace meadow {
namespace {

using test::GrassWorld;
using test::TestWorld;

TEST(GridTest, CreateLaysOutOneMoreRowAndColumnThanTheSizeHoldsCentredOnTheField) {
    TestWorld w;
    Grid grid;
    // Columns are 10 / 1 + 1 = 11 and rows 6 / 1 + 1 = 7. The offset is the low corner, half the
    // size and half a cell from the centre: 0 - 5 - 0.5 = -5.5 and -3 - 3 - 0.5 = -6.5. Half a
    // cell further in lies the first centre, (-5, -6). At takes the row first.
    grid.Create({10.f, 6.f}, {0.f, -3.f}, 1.f);
    EXPECT_EQ(grid.columnCount, 11) << "an exact multiple still gets the extra column";
    EXPECT_EQ(grid.rowCount, 7);
    EXPECT_EQ(grid.cellsCount, 77);
    EXPECT_EQ(grid.offset(), Vec2(-5.5f, -6.5f));
    ASSERT_TRUE(grid.At(0, 0));
    EXPECT_EQ(grid.At(0, 0)->center, Vec3(-5.f, 0.f, -6.f));
    EXPECT_EQ(grid.At(6, 10)->center, Vec3(5.f, 0.f, 0.f));
    EXPECT_TRUE(grid.At(3, 4)->enabled);
    EXPECT_TRUE(grid.At(3, 4)->grassIndices.empty());

    // A rebuild drops the old cells for fresh ones; a holder keeps its own.
    const std::shared_ptr<Cell> kept = grid.At(0, 0);
    kept->enabled = false;
    grid.Create({2.f, 2.f}, {0.f, 0.f}, 0.5f);
    EXPECT_EQ(grid.columnCount, 5);
    EXPECT_EQ(grid.At(0, 0)->center, Vec3(-1.f, 0.f, -1.f));
    EXPECT_TRUE(grid.At(0, 0)->enabled);
    EXPECT_FALSE(kept->enabled);
}

TEST(GridTest, GetCellTruncatesTowardZeroAndAnswersNoneOffTheGrid) {
    TestWorld w;
    Grid grid;
    EXPECT_FALSE(grid.GetCell({0.f, 0.f, 0.f})) << "nothing before the first Create";
    grid.Create({10.f, 6.f}, {0.f, -3.f}, 1.f);
    struct Case {
        float x, z;
        std::optional<int> column, row;
    };
    // With the low corner at (-5.5, -6.5), x = -5.9 gives -0.4, which truncates to column 0, while
    // -6.5 gives -1 and misses. At the other end 5.49 gives 10.99, so column 10, and 5.5 gives 11,
    // one past the last.
    const std::vector<Case> cases = {
        {-5.9f, -3.f, 0, 3},                        // less than a cell below the low corner
        {-6.5f, -3.f, std::nullopt, std::nullopt},  // a whole cell below
        {5.5f, -3.f, std::nullopt, std::nullopt},   // the high edge
        {5.49f, -3.f, 10, 3},
        {0.f, -6.9f, 5, 0},
        {0.f, -7.5f, std::nullopt, std::nullopt},
        {0.f, 0.5f, std::nullopt, std::nullopt},
        {0.f, 0.49f, 5, 6},
        {1e30f, 0.f, std::nullopt, std::nullopt},  // far off, never an overflowed index
        {-1e30f, -1e30f, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::shared_ptr<Cell>& cell = grid.GetCell({c.x, 7.f, c.z});  // height plays no part
        if (!c.column) {
            EXPECT_FALSE(cell) << c.x << ", " << c.z;
            continue;
        }
        ASSERT_TRUE(cell) << c.x << ", " << c.z;
        EXPECT_EQ(cell.get(), grid.At(*c.row, *c.column).get()) << c.x << ", " << c.z;
    }
}

TEST(GridTest, RemoveExtraCellsEmptiesTheSlotsWithoutGrass) {
    TestWorld w;
    Grid grid;
    // Three columns by three rows from the corner (-1.5, -2.5). The point (0.2, -0.2) falls in
    // column 1, row 2, which gets both indices; the other eight cells stay without grass.
    grid.Create({2.f, 2.f}, {0.f, -1.f}, 1.f);
    grid.GetCell({0.2f, 0.f, -0.2f})->AddGrassIndex(4);
    grid.GetCell({0.2f, 0.f, -0.2f})->AddGrassIndex(9);
    grid.RemoveExtraCells();
    const std::shared_ptr<Cell>& kept = grid.GetCell({0.2f, 0.f, -0.2f});
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->grassIndices, (std::vector<int>{4, 9}));
    int left = 0;
    for (const auto& c : grid.cells) left += c != nullptr;
    EXPECT_EQ(left, 1);
    EXPECT_FALSE(grid.GetCell({-0.8f, 0.f, -1.2f}));
}

class RecordingInteractor : public GridInteractor {
public:
    std::vector<Cell*> reported;
    int steps = 0;
    bool eat = false;

    // The base class does the lookup and may call OnGridCellEnter, so a step is counted whether or
    // not it reported a cell.
    void FixedUpdate() override {
        GridInteractor::FixedUpdate();
        ++steps;
    }

protected:
    void OnGridCellEnter(Cell& cell) override {
        reported.push_back(&cell);
        if (eat) cell.Disable();
    }
};

TEST(GridTest, AnInteractorReportsTheEnabledCellUnderItOnEveryPhysicsStep) {
    GrassWorld g;
    GameObject* sheep = g.world.Create("Sheep");
    GameObject* mouth = g.world.Create("Mouth", &sheep->transform());
    mouth->transform().SetLocalPosition({0.f, 0.f, 0.4f});
    auto* interactor = sheep->AddComponent<RecordingInteractor>(
        [&](RecordingInteractor& r) { r._interactionPoint = &mouth->transform(); });

    // No grid yet: nothing is reported and the cell stays unset.
    g.world.Step(3);
    EXPECT_TRUE(interactor->reported.empty());
    EXPECT_EQ(interactor->cell(), nullptr);

    // A bare spot that takes all four points of the cell x in [1.5, 2.5), z in [-2.5, -1.5).
    GameObject* spot = g.world.Create("Spot");
    spot->transform().SetPosition({1.75f, 0.f, -2.25f});
    spot->AddComponent<NoGrassCircle>([](NoGrassCircle& c) { c._radius = 0.5f; });
    g.field->Init();
    g.field->ModifySize({4.f, 4.f});
    // The sheep's own origin at z = -2.6 lies in the neighbouring cell, across the edge at -2.5,
    // so the test fails if the lookup uses the sheep instead of its interaction point.
    sheep->transform().SetPosition({0.3f, 0.f, -2.6f});  // the mouth is at z = -2.2
    interactor->reported.clear();
    interactor->steps = 0;
    g.world.Step(10);
    Cell* under = g.grid().GetCell({0.3f, 0.f, -2.2f}).get();
    ASSERT_NE(under, nullptr);
    EXPECT_EQ(interactor->cell(), under);
    // Ten frames need not hold ten physics steps, so this asks for a minimum. Without it the next
    // comparison would also hold at zero steps.
    EXPECT_GT(interactor->steps, 5);
    EXPECT_EQ(static_cast<int>(interactor->reported.size()), interactor->steps) << "called back on every step";
    for (Cell* c : interactor->reported) EXPECT_EQ(c, under);

    // Eating stops the reports until the grass is back.
    interactor->eat = true;
    interactor->reported.clear();
    g.world.Step(10);
    EXPECT_EQ(interactor->reported.size(), 1u);
    EXPECT_FALSE(under->enabled);
    EXPECT_EQ(g.routines(), 1) << "one hide for the one cell";

    // Over a cell that held no grass, nothing is reported.
    GameObject* bareObject = g.world.Create("Bare");
    auto* bare = bareObject->AddComponent<RecordingInteractor>(
        [&](RecordingInteractor& r) { r._interactionPoint = &bareObject->transform(); });
    bare->transform().SetPosition({2.f, 0.f, -2.2f});
    g.world.Step(5);
    // Five columns put x = 2 in column 4, inside the grid, so the missing cell below comes from an
    // emptied slot and not from a position off the edge.
    EXPECT_EQ(g.grid().columnCount, 5);
    EXPECT_FALSE(g.grid().GetCell({2.f, 0.f, -2.2f})) << "that cell was removed";
    EXPECT_TRUE(g.grid().GetCell({2.f, 0.f, -3.2f})) << "its neighbour holds grass";
    EXPECT_TRUE(bare->reported.empty());
}

TEST(GridTest, DisablingACellTwiceHidesItsGrassOnce) {
    GrassWorld g;
    g.field->Init();
    g.field->ModifySize({4.f, 4.f});
    Cell* cell = g.grid().GetCell({0.f, 0.f, -2.f}).get();
    ASSERT_NE(cell, nullptr);
    ASSERT_FALSE(cell->grassIndices.empty());
    cell->Disable();
    cell->Disable();
    EXPECT_FALSE(cell->enabled);
    EXPECT_EQ(g.routines(), 1);
    for (int i : cell->grassIndices) EXPECT_EQ(g.field->vertices[static_cast<std::size_t>(i)].y, -10.f);
    // The hide started by Disable is still waiting here; Enable neither stops it nor starts
    // another, hence the unchanged count.
    cell->Enable();
    EXPECT_TRUE(cell->enabled);
    EXPECT_EQ(g.routines(), 1) << "enabling only sets the flag";
}

TEST(GridTest, GridManagerBuildsOneGridAndRefillsIt) {
    GrassWorld g;
    EXPECT_EQ(g.grids->grid(), nullptr);
    g.grids->_cellSize = 2.f;
    g.grids->CreateGrid({10.f, 6.f}, {0.f, -3.f});
    Grid* first = g.grids->grid();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->columnCount, 6);
    EXPECT_EQ(g.grids->drawCubeSize(), Vec3(2.f, 2.f, 2.f));
    // Twice the width at a cell size of 2 gives 20 / 2 + 1 = 11 columns, up from 6. The Grid
    // object stays the same, so a pointer to it survives a rebuild, although its cells are
    // replaced.
    g.grids->CreateGrid({20.f, 6.f}, {0.f, -3.f});
    EXPECT_EQ(g.grids->grid(), first);
    EXPECT_EQ(first->columnCount, 11);
}

}  // namespace
}  // namespace meadow
