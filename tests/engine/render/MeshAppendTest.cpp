/*
 * Grows one point mesh with two accepted Append calls, then feeds it calls that must fail. Each
 * refusal has to leave the mesh as it was and log one message.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Log.h"
#include "engine/render/Mesh.h"

namespace meadow {
namespace {

TEST(MeshAppendTest, AppendAddsVerticesAndIndicesAfterThoseHeldAndRefusesMismatchedChannels) {
    LogCapture log;
    Mesh mesh("points");
    const std::vector<Vec3> p1{{0, 0, 0}, {1, 0, 0}}, p2{{2, 0, 0}};
    const std::vector<Vec3> n1{Vec3::up(), Vec3::up()}, n2{Vec3::up()};
    const std::vector<Rgba> c2{Rgba::red()};
    const std::vector<Vec2> none;
    // Indices count from the start of the whole mesh, so the next call passes 2 and not 0. Empty
    // colours and uvs leave those channels unfilled.
    ASSERT_TRUE(mesh.Append(p1, n1, {}, none, std::vector<int>{0, 1}, MeshTopology::Points));
    ASSERT_TRUE(mesh.Append(p2, n2, {}, none, std::vector<int>{2}, MeshTopology::Points));
    EXPECT_EQ(mesh.vertexCount(), 3);
    EXPECT_EQ(mesh.vertices().back(), Vec3(2, 0, 0));
    EXPECT_EQ(mesh.normals().size(), 3u);
    EXPECT_EQ(mesh.GetIndices(0), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(mesh.GetTopology(0), MeshTopology::Points);

    struct Case {
        const char* what;
        std::vector<Vec3> normals;
        std::vector<Rgba> colors;
        std::vector<int> indices;
        MeshTopology topology;
    };
    // Each row breaks one rule. The new vertex would be number 3, so index 3 is valid and 4 is one
    // too far.
    const std::vector<Case> refused = {
        {"normals missing for a channel the mesh fills", {}, {}, {3}, MeshTopology::Points},
        {"colours for a channel the mesh lacks", n2, c2, {3}, MeshTopology::Points},
        {"an index past the vertices", n2, {}, {4}, MeshTopology::Points},
        {"another topology", n2, {}, {3}, MeshTopology::Lines},
    };
    for (const Case& c : refused) {
        EXPECT_FALSE(mesh.Append(p2, c.normals, c.colors, none, c.indices, c.topology)) << c.what;
        // Counts must not move, because a half-applied append would leave the channels with
        // different lengths.
        EXPECT_EQ(mesh.vertexCount(), 3) << c.what;
        EXPECT_EQ(mesh.GetIndices(0).size(), 3u) << c.what;
    }
    EXPECT_EQ(log.diag().size(), refused.size());
}

}  // namespace
}  // namespace meadow
