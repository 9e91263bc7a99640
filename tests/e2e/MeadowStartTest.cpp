/*
 * Checks what a freshly built meadow shows and which settings reach it. The first test builds the
 * scene itself and steps it frame by frame, while the others let MeadowWorld build it and run it
 * past the loading, then inspect the objects found in it. Tuning and the overlay switch are set
 * before the world is constructed, because its constructor builds the scene.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/Material.h"
#include "engine/ui/Image.h"
#include "src/grass/GrassComputeRenderer.h"
#include "src/grass/GrassRenderer.h"
#include "src/misc/FPSDisplay.h"
#include "tests/e2e/MeadowTestKit.h"

namespace meadow {
namespace {

using test::TestWorld;

// From the very first frame until the shepherd stands on a finished meadow the screen is
// covered; only then does the cover go.
TEST(MeadowStartTest, TheFirstFrameShownIsTheCoverThenTheFinishedMeadow) {
    test::ScopedScreenSize screen(540, 960);
    // A bare TestWorld, since MeadowWorld's constructor already advances one second and the
    // covered frames would be gone.
    TestWorld w;
    BuildMeadowScene(w.scene(), MeadowTuning{});
    Image* fade = nullptr;
    for (Image* i : w.scene().FindObjectsOfType<Image>(true))
        if (i->gameObject().name == "Fade Image") fade = i;
    ASSERT_NE(fade, nullptr);
    // Passing true includes inactive objects; the shepherd is inactive while the meadow is being
    // built.
    GameObject* shepherd = &w.scene().FindObjectsOfType<Shepherd>(true).front()->gameObject();
    int covered = 0, bare = 0;
    for (int frame = 0; frame < 90; ++frame) {
        w.Step();
        // The shepherd's active flag marks the end of building. Frames where he is active but the
        // cover is still fading, say at alpha 0.5, count as neither covered nor bare.
        if (!shepherd->activeSelf()) {
            ++covered;
            EXPECT_GE(fade->color.a, 0.999f) << "frame " << frame << ": the half-built meadow shows";
        } else if (fade->color.a < 0.01f) {
            ++bare;
        }
    }
    // Without a covered frame the alpha check in the loop would never have run.
    EXPECT_GT(covered, 0);
    EXPECT_GT(bare, 0) << "the cover lifts once the meadow is built";
}

// The grass colours of the tuning reach both grass materials.
TEST(MeadowStartTest, TheTunedGrassColoursReachTheGrassMaterials) {
    MeadowTuning tuning;
    tuning.grass.topColor = Rgba(1.f, 0.f, 0.f, 1.f);
    tuning.grass.baseColor = Rgba(0.5f, 0.f, 0.f, 1.f);
    test::MeadowWorld m({}, tuning);
    auto* field = m.Find<GrassRenderer>();
    auto* painted = m.Find<GrassComputeRenderer>();
    ASSERT_NE(field, nullptr);
    ASSERT_NE(painted, nullptr);
    const std::vector<std::pair<const char*, std::shared_ptr<Material>>> materials = {{"meadow", field->material()},
                                                                                     {"painted", painted->materialCopy()}};
    for (const auto& [what, material] : materials) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(material);
        EXPECT_EQ(material->GetColor("_TopColor"), tuning.grass.topColor);
        EXPECT_EQ(material->GetColor("_BaseColor"), tuning.grass.baseColor);
    }
}

// --fps puts the frame-rate overlay on the meadow; without it there is none.
TEST(MeadowStartTest, TheFrameRateOverlayComesWithTheOption) {
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        SetMeadowFrameRateOverlay(on);
        test::MeadowWorld m;
        // The switch outlives the world, so it is turned off before the check and cannot carry
        // over into later tests.
        SetMeadowFrameRateOverlay(false);
        EXPECT_EQ(m.Find<FPSDisplay>() != nullptr, on);
    }
}

} // namespace
} // namespace meadow
