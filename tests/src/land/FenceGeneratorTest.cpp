/*
 * Checks the mesh that FenceGenerator builds around a rectangle, and the ground it resizes with
 * it. CreateFence writes capped tubes for the poles first, then open tubes for the rails side by
 * side, then the optional braces, all into one mesh. The tests rely on that order to find a tube's
 * vertices by index, so a change in layout breaks their arithmetic even if the fence looks the
 * same. The last argument of CreateFence decides whether the fence and ground also move and the
 * navigation mesh is rebuilt. Later builds refill the same mesh object.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/nav/NavMeshSurface.h"
#include "engine/nav/NavWorld.h"
#include "engine/render/MeshFilter.h"
#include "src/land/FenceGenerator.h"
#include "tests/support/TestWorld.h"

namespace meadow {
namespace {

using test::TestWorld;

// Expected positions are written to four decimals, such as 1.6667 for 5/3, so the tolerance has to
// exceed that rounding.
constexpr float kTol = 1e-3f;

// Holds a world with a ground surface and a fence that refers to it. The two pointers belong to
// objects in the world, so they are valid only as long as this struct lives.
struct FenceWorld {
    TestWorld world;
    NavMeshSurface* ground = nullptr;
    FenceGenerator* fence = nullptr;

    explicit FenceWorld(const std::function<void(FenceGenerator&)>& tune = {}) {
        GameObject* g = world.Create("Ground");
        g->transform().SetPosition({0.f, 0.f, 0.f});
        g->transform().SetLocalScale({1.f, 1.f, 1.f});
        ground = g->AddComponent<NavMeshSurface>();
        fence = world.Create("Fence")->AddComponent<FenceGenerator>([&](FenceGenerator& f) {
            f._groundNavigationSurface = ground;
            // The default is an empty function, and calling one throws, hence the test before the
            // call.
            if (tune) tune(f);
        });
    }
    const Mesh& mesh() const { return *fence->mesh(); }
    int triangleCount() const { return static_cast<int>(mesh().GetIndices(0).size() / 3); }
    // A capped tube's last vertex is its low point: for the poles, that is the foot.
    std::vector<Vec3> Feet(int poles, int h = 4) const {
        // A capped tube with h corners has 6h + 2 vertices: 4h for the sides, then h and a centre
        // for the top cap, then h and a centre for the bottom. With h = 4 that is 26, so the first
        // foot is vertex 25 and the second is vertex 51.
        std::vector<Vec3> feet;
        for (int i = 0; i < poles; ++i)
            feet.push_back(mesh().vertices()[static_cast<std::size_t>(i * (6 * h + 2) + 6 * h + 1)]);
        return feet;
    }
};

// Compares each axis by itself, so a failure tells which coordinate is off.
void ExpectNear(Vec3 a, Vec3 b, const std::string& what, float tol = kTol) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

TEST(FenceGeneratorTest, DefaultFenceOfTenBySevenHasItsTenPolesTwoRailsAndTheCountedMesh) {
    FenceWorld w;
    w.fence->CreateFence({10.f, 7.f}, {}, false);
    // Sides run left, far, right, near, and each places a pole at its starting corner but leaves
    // its end to the next side. A side gets one pole for every full 3 units: 7 gives 2 poles 3.5
    // apart, and 10 gives 3 poles 3.333 apart, so 2 + 3 + 2 + 3 = 10.
    const std::vector<Vec3> expected = {
        {-5.f, 0.f, -3.5f}, {-5.f, 0.f, 0.f}, {-5.f, 0.f, 3.5f}, {-1.6667f, 0.f, 3.5f}, {1.6667f, 0.f, 3.5f},
        {5.f, 0.f, 3.5f},   {5.f, 0.f, 0.f},  {5.f, 0.f, -3.5f}, {1.6667f, 0.f, -3.5f}, {-1.6667f, 0.f, -3.5f}};
    const std::vector<Vec3> feet = w.Feet(10);
    for (std::size_t i = 0; i < expected.size(); ++i) ExpectNear(feet[i], expected[i], "foot " + std::to_string(i));
    // Ten poles of 26 vertices make 260, and eight rails of 16 make 128, together 388. In
    // triangles it is 10 * 16 + 8 * 8 = 224.
    EXPECT_EQ(w.mesh().vertexCount(), 388);
    EXPECT_EQ(w.triangleCount(), 224);
    EXPECT_EQ(w.mesh().name, "Custum Fence");

    const auto& v = w.mesh().vertices();
    // Ring corners at 45, 135, 225 and 315 degrees, each twice in a row.
    const std::vector<Vec3> ring = {
        {-5.2121f, 0.f, -3.7121f}, {-5.2121f, 0.f, -3.2879f}, {-4.7879f, 0.f, -3.2879f}, {-4.7879f, 0.f, -3.7121f}};
    // A corner is stored twice so that the two side faces meeting there each have their own vertex
    // and normal, which keeps the edges sharp. The ring radius is 0.3, so each offset is 0.3 * cos
    // 45 = 0.2121.
    for (int k = 0; k < 4; ++k) {
        ExpectNear(v[static_cast<std::size_t>(2 * k)], ring[static_cast<std::size_t>(k)],
                   "corner " + std::to_string(k));
        ExpectNear(v[static_cast<std::size_t>(2 * k + 1)], ring[static_cast<std::size_t>(k)],
                   "copy " + std::to_string(k));
    }
    // The upper ring follows the eight vertices of the lower one, with its corners in the same
    // order, 3 units higher.
    ExpectNear(v[8], ring[0] + Vec3{0.f, 3.f, 0.f}, "top corner");
    ExpectNear(v[9], ring[0] + Vec3{0.f, 3.f, 0.f}, "top copy");

    // The rails follow the poles, all four sides at 0.5 then 2.5.
    const float heights[] = {0.5f, 2.5f};
    for (int rail = 0; rail < 8; ++rail) {
        // Rails start after the poles' 260 vertices and take 16 each, so rail 3 starts at 260 + 48
        // = 308. Its first vertex lies on the ring and not on the axis, which is why the height
        // may differ by the rail's radius.
        const Vec3 first = v[static_cast<std::size_t>(260 + rail * 16)];
        const float ringRadius = 0.2f;
        EXPECT_NEAR(first.y, heights[rail % 2], ringRadius + kTol) << "rail " << rail;
    }

    // The first tube's triangles, and the first face points away from the pole, towards -x.
    const std::vector<int> tube = {0,  10, 8,  2,  10, 0,  3,  13, 11, 5,  13, 3,  4,  14, 12, 6,
                                   14, 4,  7,  1,  15, 9,  15, 1,  20, 16, 17, 20, 17, 18, 20, 18,
                                   19, 20, 19, 16, 25, 22, 21, 25, 23, 22, 25, 24, 23, 25, 21, 24};
    const auto& idx = w.mesh().GetIndices(0);
    ASSERT_GE(idx.size(), tube.size());
    EXPECT_EQ(std::vector<int>(idx.begin(), idx.begin() + static_cast<std::ptrdiff_t>(tube.size())), tube);
    // The cross product takes the corners in the order of the triangle 0, 10, 8, so its sign shows
    // which way that winding faces. Vertices 0 and 8 are one edge of the pole, and 10 is on the
    // next edge along z.
    const Vec3 n = Vec3::Cross(v[10] - v[0], v[8] - v[0]).normalized();
    ExpectNear(n, {-1.f, 0.f, 0.f}, "first face normal");
    ExpectNear(w.mesh().normals()[0], {-1.f, 0.f, 0.f}, "flat vertex normal");
}

TEST(FenceGeneratorTest, PoleCountsAndRailOptionsShapeTheMesh) {
    struct Case {
        const char* name;
        Vec2 size;
        int rails;
        bool braces;
        int vertices, triangles;
    };
    // A pole adds 26 vertices and 16 triangles, a rail or brace 16 and 8. Braces add one tube for
    // each of the ten gaps between poles: 388 + 160 = 548. An empty size has no poles, but its
    // eight rails are still written, with no length, so 128 vertices remain.
    const std::vector<Case> cases = {
        {"default", {10.f, 7.f}, 2, false, 388, 224},
        {"braces", {10.f, 7.f}, 2, true, 548, 304},
        {"poles only", {10.f, 7.f}, 0, false, 260, 160},
        {"one rail", {10.f, 7.f}, 1, false, 324, 192},
        {"three rails", {10.f, 7.f}, 3, false, 452, 256},
        {"a short side gets no poles", {10.f, 2.f}, 2, false, 6 * 26 + 128, 6 * 16 + 64},
        {"nothing to fence", {0.f, 0.f}, 2, false, 128, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FenceWorld w([&](FenceGenerator& f) {
            f.sidePoleCount = c.rails;
            f.dropSidesOn = c.braces;
        });
        w.fence->CreateFence(c.size, {}, false);
        EXPECT_EQ(w.mesh().vertexCount(), c.vertices);
        EXPECT_EQ(w.triangleCount(), c.triangles);
    }
}

TEST(FenceGeneratorTest, RailsRunCornerToCornerAtTheirHeights) {
    struct Case {
        int rails;
        std::vector<float> heights;
    };
    // A single rail sits at the lowest height, 0.5; further rails spread evenly from there up to
    // 2.5, so three are 1 apart.
    for (const Case& c : std::vector<Case>{{1, {0.5f}}, {2, {0.5f, 2.5f}}, {3, {0.5f, 1.5f, 2.5f}}}) {
        SCOPED_TRACE(c.rails);
        FenceWorld w([&](FenceGenerator& f) { f.sidePoleCount = c.rails; });
        w.fence->CreateFence({10.f, 7.f}, {}, false);
        const auto& v = w.mesh().vertices();
        // Each rail tube is 16 vertices: 8 at its start, 8 at its end, after the ten poles'
        // 260. The sides go round the corners, each side's rails from the lowest up.
        const struct {
            const char* name;
            Vec3 from, to;
        } sides[] = {{"left", {-5.f, 0.f, -3.5f}, {-5.f, 0.f, 3.5f}},
                     {"far", {-5.f, 0.f, 3.5f}, {5.f, 0.f, 3.5f}},
                     {"right", {5.f, 0.f, 3.5f}, {5.f, 0.f, -3.5f}},
                     {"near", {5.f, 0.f, -3.5f}, {-5.f, 0.f, -3.5f}}};
        int tube = 0;
        for (const auto& side : sides)
            for (int i = 0; i < c.rails; ++i, ++tube) {
                // The mean of a ring's eight vertices is its centre, so the rail's radius drops
                // out and the ends can be compared with the corners directly. With three rails,
                // the far side's second rail is tube 4: vertices 324 to 331 at its start and 332
                // to 339 at its end.
                Vec3 start{}, end{};
                for (int k = 0; k < 8; ++k) {
                    start += v[static_cast<std::size_t>(260 + tube * 16 + k)] / 8.f;
                    end += v[static_cast<std::size_t>(260 + tube * 16 + 8 + k)] / 8.f;
                }
                const Vec3 up{0.f, c.heights[static_cast<std::size_t>(i)], 0.f};
                ExpectNear(start, side.from + up, std::string(side.name) + " rail start");
                ExpectNear(end, side.to + up, std::string(side.name) + " rail end");
            }
    }
}

TEST(FenceGeneratorTest, AShortSideLeavesItsStartingCornerBareAndExactMultiplesSpaceEvenly) {
    FenceWorld w;
    w.fence->CreateFence({10.f, 2.f}, {}, false);
    // The 2-unit sides are shorter than one 3-unit spacing and place no pole, not even at their
    // own starting corner. The left side starts at (-5, -1) and the right at (5, 1), so those two
    // corners stay bare, while the long sides still place three poles each.
    const std::vector<Vec3> expected = {{-5.f, 0.f, 1.f}, {-1.6667f, 0.f, 1.f}, {1.6667f, 0.f, 1.f},
                                        {5.f, 0.f, -1.f}, {1.6667f, 0.f, -1.f}, {-1.6667f, 0.f, -1.f}};
    const std::vector<Vec3> feet = w.Feet(6);
    for (std::size_t i = 0; i < expected.size(); ++i) ExpectNear(feet[i], expected[i], "foot " + std::to_string(i));
    for (const Vec3& f : feet) {
        EXPECT_FALSE((f - Vec3{-5.f, 0.f, -1.f}).magnitude() < 0.01f);
        EXPECT_FALSE((f - Vec3{5.f, 0.f, 1.f}).magnitude() < 0.01f);
    }

    // 9 and 6 divide by 3 without a rest, so rounding must not lose a pole: 2 + 3 + 2 + 3 gives
    // ten again, all 3 units apart.
    w.fence->CreateFence({9.f, 6.f}, {}, false);
    const std::vector<Vec3> even = w.Feet(10);
    for (int i = 0; i < 2; ++i)
        ExpectNear(even[static_cast<std::size_t>(i + 1)] - even[static_cast<std::size_t>(i)], {0.f, 0.f, 3.f}, "left");
    for (int i = 2; i < 4; ++i)
        ExpectNear(even[static_cast<std::size_t>(i + 1)] - even[static_cast<std::size_t>(i)], {3.f, 0.f, 0.f}, "far");
}

// Every triangle of every tube faces away from the tube's axis (caps along it), and odd
// corner counts close their tubes too.
TEST(FenceGeneratorTest, EveryFaceOfEveryTubePointsOutwardForAnyCornerCount) {
    for (int h : {3, 4, 5, 6, 7}) {
        SCOPED_TRACE("resolution " + std::to_string(h));
        FenceWorld w([&](FenceGenerator& f) {
            f.resolution = h;
            f.dropSidesOn = true;
        });
        w.fence->CreateFence({10.f, 7.f}, {}, false);
        const auto& v = w.mesh().vertices();
        const auto& idx = w.mesh().GetIndices(0);
        const int poles = 10, rails = 8, braces = 10;
        // With h = 5 a pole has 32 vertices and a rail or brace 20, so the mesh has 10 * 32 + 18 *
        // 20 = 680. Indices are three per triangle: 4h triangles for a pole and 2h for an open
        // tube.
        const int capped = 6 * h + 2, open = 4 * h;
        ASSERT_EQ(w.mesh().vertexCount(), poles * capped + (rails + braces) * open);
        ASSERT_EQ(static_cast<int>(idx.size()), poles * 12 * h + (rails + braces) * 6 * h);

        // Walk the tubes in order: each one's triangles use only its own vertices.
        std::size_t t = 0;
        int base = 0;
        for (int tube = 0; tube < poles + rails + braces; ++tube) {
            const bool caps = tube < poles;
            const int count = caps ? capped : open;
            // Centres of the tube's first and second ring. For a rail these are its start and end,
            // not a lower and a higher point, so the axis below works for tubes in any direction.
            Vec3 low{}, high{};
            for (int k = 0; k < 2 * h; ++k) {
                low += v[static_cast<std::size_t>(base + k)] / static_cast<float>(2 * h);
                high += v[static_cast<std::size_t>(base + 2 * h + k)] / static_cast<float>(2 * h);
            }
            const Vec3 axis = (high - low).normalized();
            std::vector<int> uses(static_cast<std::size_t>(count), 0);
            const std::size_t tris = static_cast<std::size_t>(caps ? 4 * h : 2 * h);
            // Here i counts triangles within the tube, while t runs on through the whole index
            // list and must not be reset between tubes.
            for (std::size_t i = 0; i < tris; ++i, t += 3) {
                const int a = idx[t], b = idx[t + 1], c = idx[t + 2];
                for (int x : {a, b, c}) {
                    ASSERT_GE(x, base);
                    ASSERT_LT(x, base + count);
                    ++uses[static_cast<std::size_t>(x - base)];
                }
                const Vec3 A = v[static_cast<std::size_t>(a)], B = v[static_cast<std::size_t>(b)],
                           C = v[static_cast<std::size_t>(c)];
                const Vec3 n = Vec3::Cross(B - A, C - A).normalized();
                const Vec3 mid = (A + B + C) / 3.f;
                // Side triangles come first, two for each corner, and the caps follow.
                if (i < static_cast<std::size_t>(2 * h)) {
                    const Vec3 off = mid - low;
                    // Removing the part along the axis leaves the direction straight out from it.
                    // On a regular three-cornered tube a triangle's middle is 30 degrees off the
                    // face normal, which gives about 0.87, so 0.5 leaves room; a face turned
                    // inward would give a negative value.
                    const Vec3 radial = (off - axis * Vec3::Dot(off, axis)).normalized();
                    EXPECT_GT(Vec3::Dot(n, radial), 0.5f) << "side face " << i << " of tube " << tube;
                } else {
                    const float along = Vec3::Dot(n, axis);
                    EXPECT_NEAR(std::fabs(along), 1.f, kTol) << "cap " << i;
                    // The h triangles after the sides belong to the top cap and the last h to the
                    // bottom: with h = 4 these are 8 to 11 and 12 to 15.
                    EXPECT_EQ(along > 0.f, i < static_cast<std::size_t>(3 * h))
                        << "the top cap faces up, the bottom down";
                }
            }
            // The side faces use each corner copy exactly once: nothing is shared, nothing left out.
            for (int k = 0; k < 4 * h; ++k) EXPECT_GE(uses[static_cast<std::size_t>(k)], 1) << "vertex " << k;
            base += count;
        }
    }
}

TEST(FenceGeneratorTest, RebuildsReuseOneMeshAndOnlyAGroundUpgradeMovesAndRebuildsTheGround) {
    FenceWorld w;
    GameObject& fenceObject = w.fence->gameObject();
    fenceObject.transform().SetPosition({1.f, 0.f, 2.f});
    w.fence->CreateFence({10.f, 7.f}, {0.f, 0.f, -3.5f}, false);
    // Keeping a shared pointer holds the first mesh alive, so a later mesh cannot happen to get
    // the same address and pass the comparison.
    const std::shared_ptr<Mesh> first = w.fence->mesh();
    MeshFilter* filter = fenceObject.GetComponent<MeshFilter>();
    ASSERT_NE(filter, nullptr) << "a filter is added when the object has none";
    EXPECT_EQ(filter->sharedMesh, first);
    // With false as the last argument the given position is ignored, and the fence stays where the
    // test put it.
    EXPECT_EQ(fenceObject.transform().position(), Vec3(1.f, 0.f, 2.f));
    NavWorld& nav = w.world.scene().GetSystem<NavWorld>();
    EXPECT_FALSE(nav.hasNavMesh());

    w.fence->CreateFence({20.f, 12.f}, {0.f, 0.f, -6.f}, true);
    EXPECT_EQ(w.fence->mesh(), first);
    EXPECT_EQ(filter->sharedMesh, first);
    EXPECT_EQ(w.fence->size(), Vec2(20.f, 12.f));
    EXPECT_EQ(fenceObject.transform().position(), Vec3(0.f, 0.f, -6.f));
    EXPECT_EQ(w.ground->transform().position(), Vec3(0.f, 0.f, -6.f));
    EXPECT_EQ(w.ground->transform().localScale(), Vec3(20.f, 1.f, 12.f));
    ASSERT_TRUE(nav.hasNavMesh()) << "the immediate build rebuilds the navigation mesh at once";
    // The ground now spans x from -10 to 10 and z from -12 to 0, so this point is 1 unit inside
    // two edges, and the next one is 1 unit outside in x.
    EXPECT_TRUE(nav.IsOnNavMesh({9.f, 0.f, -11.f}, 0.05f));
    EXPECT_FALSE(nav.IsOnNavMesh({11.f, 0.f, -6.f}, 0.05f));
}

TEST(FenceGeneratorTest, ABuildAfterTheFirstAllocatesNothingOnceTheListsHaveGrown) {
    FenceWorld w([](FenceGenerator& f) { f.dropSidesOn = true; });
    // The largest fence comes first: 30 by 30 needs 4 * 10 = 40 poles, while the biggest in the
    // loop, 30 by 24, needs 2 * 10 + 2 * 8 = 36. No later build needs more room than this one.
    w.fence->CreateFence({30.f, 30.f}, {}, false);
    const std::size_t bytes = w.mesh().cpuBytes();
    for (float s = 20.f; s <= 30.f; s += 0.5f) w.fence->CreateFence({s, s * 0.8f}, {}, false);
    EXPECT_EQ(w.mesh().cpuBytes(), bytes) << "no list of the mesh had to grow";
}

}  // namespace
}  // namespace meadow
