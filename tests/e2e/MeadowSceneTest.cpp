#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/nav/NavWorld.h"
#include "engine/ui/Button.h"
#include "src/grass/GrassField.h"
#include "src/grass/GridManager.h"
#include "src/grass/NoGrassCircle.h"
#include "src/herd/SheepManager.h"
#include "src/land/FenceGenerator.h"
#include "src/land/House.h"
#include "tests/e2e/MeadowTestKit.h"

namespace meadow {
namespace {

using test::MeadowWorld;

Button* ButtonNamed(MeadowWorld& m, const std::string& name) {
    for (Button* b : m.w.scene().FindObjectsOfType<Button>(true))
        if (b->gameObject().name == name) return b;
    return nullptr;
}

// A fresh install and a player five house levels in with six sheep: the land, its grass,
// grid, fence and herd follow the saved levels, the title waits for a tap, and a restart
// keeps the herd as it was.
TEST(MeadowSceneTest, StartsFromTheSaveAndARestartKeepsTheHerd) {
    const MeadowTuning tuning;
    struct Case {
        const char* what;
        int houseLevel;  // -1: nothing saved
        int sheep;       // saved herd size, -1: nothing saved
        int herd;        // sheep on the meadow after the load
    };
    const std::vector<Case> cases = {{"empty save", -1, -1, tuning.start.sheep}, {"level 5, six sheep", 5, 6, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeadowWorld m([&](SaveStore& s) {
            if (c.houseLevel >= 0) s.SetInt("house_level", c.houseLevel);
            if (c.sheep >= 0) s.SetInt("sheep", c.sheep);
        });
        const int level = std::max(c.houseLevel, 0);
        const Vec2 land = tuning.house.minLandSize * (1.f + tuning.house.landUpgradeFactor * static_cast<float>(level));

        auto* house = m.Find<House>();
        auto* grass = m.Find<GrassField>();
        ASSERT_NE(house, nullptr);
        ASSERT_NE(grass, nullptr);
        EXPECT_NEAR(house->landSize().x, land.x, 1e-3f);
        EXPECT_NEAR(house->landSize().y, land.y, 1e-3f);
        EXPECT_NEAR(m.Find<FenceGenerator>()->size().x, land.x, 1e-3f);
        EXPECT_NEAR(m.Find<FenceGenerator>()->size().y, land.y, 1e-3f);

        // Grass stands on the whole meadow but for the bare pads: about one point per gap
        // squared, none outside the land or inside a pad.
        const auto circles = m.w.scene().FindObjectsOfType<NoGrassCircle>();
        float bare = 0.f;
        for (NoGrassCircle* n : circles) bare += 3.14159f * n->_radius * n->_radius;
        const float gap = tuning.grass.gap;
        const float expected = (land.x * land.y - bare) / (gap * gap);
        EXPECT_NEAR(static_cast<float>(grass->vertexCount()), expected, expected * 0.06f);
        int outside = 0, onPads = 0;
        for (int i = 0; i < grass->vertexCount(); ++i) {
            const Vec3 p = grass->vertices[static_cast<std::size_t>(i)];
            outside += std::fabs(p.x) > land.x * 0.5f + 1e-3f || p.z > 1e-3f || p.z < -land.y - 1e-3f;
            for (NoGrassCircle* n : circles) onPads += n->InCircle(p);
        }
        EXPECT_EQ(outside, 0);
        EXPECT_EQ(onPads, 0);

        // The grid overhangs the land by a cell on each axis and files every point once.
        Grid* grid = GridManager::instance()->grid();
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->columnCount, static_cast<int>(land.x / tuning.grass.cellSize) + 1);
        EXPECT_EQ(grid->rowCount, static_cast<int>(land.y / tuning.grass.cellSize) + 1);
        std::size_t filed = 0;
        for (const auto& cell : grid->cells)
            if (cell) filed += cell->grassIndices.size();
        EXPECT_EQ(filed, static_cast<std::size_t>(grass->vertexCount()));

        // The shepherd and the herd stand on the meadow's navigation mesh.
        NavWorld& nav = m.w.scene().GetSystem<NavWorld>();
        EXPECT_TRUE(nav.IsOnNavMesh({land.x * 0.5f - 1.f, 0.f, -land.y + 1.f}, 0.05f)) << "the far corner is walkable";
        EXPECT_TRUE(m.shepherd().gameObject().activeSelf());
        auto* herd = m.Find<SheepManager>();
        EXPECT_EQ(herd->SheepCount(), c.herd);
        EXPECT_EQ(m.shepherd().sheepDisplay->value(), c.herd);
        EXPECT_EQ(m.w.saves().GetInt("sheep", -1), c.herd);

        // The title waits for a touch; the first one takes it away.
        UIManager& ui = m.ui();
        EXPECT_TRUE(MeadowWorld::Shown(ui.mainMenu));
        m.input.Tap({270.f, 300.f});
        EXPECT_FALSE(MeadowWorld::Shown(ui.mainMenu));
        EXPECT_TRUE(MeadowWorld::Shown(ui.inGameMenu));
        EXPECT_TRUE(m.game().gameOn());

        // End the day and play again: the load runs again and tops the herd up to its size
        // rather than adding it twice; a tap starts the new game.
        ButtonNamed(m, "End Day Button")->Click();
        EXPECT_FALSE(m.game().gameOn());
        EXPECT_TRUE(MeadowWorld::Shown(ui.endGameMenu));
        ButtonNamed(m, "Play Again Button")->Click();
        m.w.Advance(1.0);
        EXPECT_FALSE(MeadowWorld::Shown(ui.endGameMenu));
        EXPECT_TRUE(MeadowWorld::Shown(ui.mainMenu));
        EXPECT_EQ(herd->SheepCount(), c.herd);
        EXPECT_EQ(m.w.saves().GetInt("sheep", -1), c.herd);
        m.input.Tap({270.f, 300.f});
        EXPECT_TRUE(m.game().gameOn());
        EXPECT_FALSE(MeadowWorld::Shown(ui.mainMenu));
    }
}

} // namespace
} // namespace meadow
