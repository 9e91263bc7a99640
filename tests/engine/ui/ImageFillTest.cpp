/*
 * Checks how much of an image's rectangle is drawn at a given fill amount, and which part of it.
 * One image is reused: each case sets its fill fields, populates a fresh mesh builder, then
 * compares the summed triangle area and the vertex bounds with the expected ones. The area alone
 * would accept a fill growing from the wrong side, and the bounds alone a wrong shape inside the
 * right box.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiMeshBuilder.h"
#include "tests/support/TestWorld.h"

namespace meadow {
namespace {

// Area of the triangles an image emits, in its own units (identity matrix).
float Area(const UiMeshBuilder& mesh) {
    float area = 0.f;
    const auto& v = mesh.vertices();
    const auto& idx = mesh.indices();
    for (std::size_t i = 0; i + 2 < idx.size(); i += 3) {
        const UiVertex &a = v[idx[i]], &b = v[idx[i + 1]], &c = v[idx[i + 2]];
        // Half the cross product of two edges; fabs lets either winding count as positive.
        // Overlapping triangles add up twice, so an overlap shows as too large an area.
        area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
    }
    return area;
}

TEST(ImageFill, CoversTheFilledShareOfTheRectangle) {
    test::TestWorld world;
    Canvas* canvas = UiFactory::CreateCanvas(world.scene(), "Canvas");
    Image* image = UiFactory::CreateImage(canvas->transform(), "Bar", {0.f, 0.f}, {200.f, 100.f}, Rgba::white());
    image->rectTransform().rect();  // resolve

    struct Case {
        Image::FillMethod method;
        bool fromEnd;
        float amount;
        float minX, maxX, minY, maxY;  // bounds of what is drawn, in the element's units
    };
    // The element's origin is its centre and y points up, so x runs from -100 to 100 and y from
    // -50 to 50. A quarter of the 200 width is 50 units: -100 to -50 from the start, 50 to 100
    // from the end.
    const Case cases[] = {
        {Image::FillMethod::Horizontal, false, 0.25f, -100.f, -50.f, -50.f, 50.f},
        {Image::FillMethod::Horizontal, true, 0.25f, 50.f, 100.f, -50.f, 50.f},
        {Image::FillMethod::Vertical, false, 0.5f, -100.f, 100.f, -50.f, 0.f},
        {Image::FillMethod::Vertical, true, 0.5f, -100.f, 100.f, 0.f, 50.f},
        {Image::FillMethod::Radial360, false, 0.25f, 0.f, 100.f, 0.f, 50.f},    // clockwise from the top
        {Image::FillMethod::Radial360, true, 0.25f, -100.f, 0.f, 0.f, 50.f},    // the other way
        {Image::FillMethod::Radial360, false, 0.5f, 0.f, 100.f, -50.f, 50.f},
        {Image::FillMethod::Radial360, false, 1.f, -100.f, 100.f, -50.f, 50.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.method) << " fromEnd " << c.fromEnd << " amount " << c.amount);
        image->fillMethod = c.method;
        image->fillFromEnd = c.fromEnd;
        image->fillAmount = c.amount;
        UiMeshBuilder mesh;
        image->Populate(mesh, UiDrawContext{});
        EXPECT_NEAR(Area(mesh), 200.f * 100.f * c.amount, 1.f);
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        for (const UiVertex& v : mesh.vertices()) {
            minX = std::min(minX, v.x);
            maxX = std::max(maxX, v.x);
            minY = std::min(minY, v.y);
            maxY = std::max(maxY, v.y);
        }
        EXPECT_NEAR(minX, c.minX, 1e-3f);
        EXPECT_NEAR(maxX, c.maxX, 1e-3f);
        EXPECT_NEAR(minY, c.minY, 1e-3f);
        EXPECT_NEAR(maxY, c.maxY, 1e-3f);
    }

    // Zero is checked apart from the table, because an empty mesh has no bounds to compare.
    image->fillAmount = 0.f;
    UiMeshBuilder none;
    image->Populate(none, UiDrawContext{});
    EXPECT_TRUE(none.indices().empty());
}

} // namespace
} // namespace meadow
