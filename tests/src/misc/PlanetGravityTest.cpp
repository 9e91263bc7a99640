/*
 * Checks how a planet pulls loose bodies: the speed added per step, the landing and upright
 * stance, the standstill when the ground ray misses, and the point that ray starts from. The
 * fixture builds a planet whose centre marker holds the layer mask for the ray, and Body places
 * small spheres with a Rigidbody and a driver around it. The tests step the world by hand, then
 * read velocity and pose. Path builds a world of its own, so that runs with different drivers
 * start alike and can be compared number for number. The last test leaves the planet out.
 */
#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "src/misc/PlController.h"
#include "src/misc/PlGravityCentre.h"
#include "src/misc/PlRigidbody.h"
#include "tests/support/TestWorld.h"

namespace meadow::test {
namespace {

// Planet and bodies sit on separate layers, so a centre whose mask names kPlanet alone sees the
// ground and not the bodies.
constexpr int kPlanet = 8;
constexpr int kBodies = 9;

// A planet of radius 3 at the origin, with its centre marker, on a fixed step of 0.02 s.
class PlanetTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameObject* planet = w.Create("planet");
        planet->SetLayer(kPlanet);
        planet->AddComponent<SphereCollider>([](SphereCollider& s) { s.SetRadius(3.f); });
        centre =
            planet->AddComponent<PlGravityCentre>([](PlGravityCentre& c) { c._collisionMask = LayerSet::Of(kPlanet); });
    }

    // Driver is the component that applies the pull, PlRigidbody unless a caller names another.
    // rbOut may stay null; a test passes it when it has to read or set the velocity itself.
    template <class Driver = PlRigidbody>
    GameObject* Body(const char* name, Vec3 at, Rigidbody** rbOut = nullptr) {
        GameObject* go = w.Create(name);
        go->SetLayer(kBodies);
        go->transform().SetPosition(at);
        go->AddComponent<SphereCollider>([](SphereCollider& s) { s.SetRadius(0.25f); });
        Rigidbody* rb = go->AddComponent<Rigidbody>();
        go->AddComponent<Driver>();
        if (rbOut) *rbOut = rb;
        return go;
    }

    TestWorld w{0.02f};
    PlGravityCentre* centre = nullptr;
};

TEST_F(PlanetTest, OneStepFiveUnitsOutAddsTwoHundredthsTowardsTheCentre) {
    Rigidbody* rb = nullptr;
    Body("sheep", Vec3(0.f, 0.f, 5.f), &rb);
    EXPECT_EQ(centre->gravity(), 10.f);
    EXPECT_EQ(centre->forceNullTime(), 1.f);
    w.Step(1);
    EXPECT_NEAR(rb->velocity().x, 0.f, 1e-6f);
    EXPECT_NEAR(rb->velocity().y, 0.f, 1e-6f);
    // One step adds gravity x distance x step time squared: 10 x 5 x 0.02 x 0.02 = 0.02, aimed at
    // the origin and so along -z.
    EXPECT_NEAR(rb->velocity().z, -0.02f, 1e-6f);
    // The pull adds up, a little less each step as the body comes closer.
    w.Step(1);
    const float second = -rb->velocity().z - 0.02f;
    EXPECT_LT(second, 0.02f);
    // The first step brought the body 0.02 x 0.02 = 0.0004 closer, so the second pull works from
    // 4.9996 and adds 0.0199984.
    EXPECT_NEAR(second, 10.f * (5.f - 0.02f * 0.02f) * 0.0004f, 1e-6f);
    // The engine's gravity is off and the body turns only by the planet's hand.
    EXPECT_FALSE(rb->useGravity());
    EXPECT_TRUE(rb->freezeRotation());
}

TEST_F(PlanetTest, ABodyFallsOntoTheSurfaceAndStandsThereUpright) {
    const Vec3 dir = Vec3(1.f, 1.f, 0.f).normalized();
    GameObject* sheep = Body("sheep", dir * 6.f);
    w.Advance(8.0);
    const Vec3 p = sheep->transform().position();
    // Planet radius 3 plus body radius 0.25 puts the body's centre at 3.25.
    EXPECT_NEAR(p.magnitude(), 3.25f, 0.05f) << "rests on the planet";
    EXPECT_NEAR(Vec3::Angle(p, dir), 0.f, 0.5f) << "straight down, no drift";
    EXPECT_NEAR(Vec3::Angle(sheep->transform().up(), dir), 0.f, 0.5f);
}

TEST_F(PlanetTest, ABodyWhoseRayMissesTheSurfaceStandsStill) {
    // Its ray to the centre is blocked by nothing on the planet's layers: the planet is on
    // another layer as far as this centre knows.
    centre->_collisionMask = LayerSet::Of(kBodies + 5);
    Rigidbody* rb = nullptr;
    GameObject* drifter = Body("drifter", Vec3(0.f, 6.f, 0.f), &rb);
    rb->SetVelocity(Vec3(1.f, 0.f, 0.f));
    w.Step(1);
    EXPECT_EQ(rb->velocity(), Vec3::zero());
    // Pushed, it is stopped again in the next step.
    rb->AddForce(Vec3(0.f, 3.f, 0.f), ForceMode::VelocityChange);
    w.Step(10);
    EXPECT_EQ(rb->velocity(), Vec3::zero());
    // A single step at the pushed speed of 3 would lift the body by 0.06, so this also shows that
    // the push is cancelled before it moves anything.
    EXPECT_NEAR(drifter->transform().position().y, 6.f, 1e-5f);
    EXPECT_EQ(drifter->GetComponent<PlRigidbody>()->gravityForce, Vec3::zero());
}

TEST_F(PlanetTest, TheGroundTestStartsAtTheBottomPointOrTheBodyItself) {
    GameObject* sheep = Body("sheep", Vec3(0.f, 5.f, 0.f));
    GameObject* feet = w.Create("feet", &sheep->transform());
    // The feet hang half a unit below the body's centre, at y = 4.5 before the first step.
    feet->transform().SetLocalPosition(Vec3(0.f, -0.5f, 0.f));
    GameObject* other = Body("other", Vec3(0.f, -5.f, 0.f));
    sheep->GetComponent<PlRigidbody>()->bottomPoint = &feet->transform();
    w.Step(1);
    auto info = sheep->GetComponent<PlRigidbody>()->GetHitInfo(Vec3::down(), 10.f);
    ASSERT_TRUE(info.has_value());
    // The ray meets the top of the planet at y = 3, about 1.5 below the feet, while hitDistance
    // comes out at about 4.5.
    EXPECT_NEAR(info->hitPoint.y, 3.f, 1e-3f);
    // The distance is to the centre, not to the hit.
    EXPECT_NEAR(info->hitDistance, feet->transform().position().magnitude(), 1e-5f);
    // This body has no bottomPoint, so its own position is the start. From y = -5 the planet lies
    // upwards, and the ray down finds nothing.
    auto own = other->GetComponent<PlRigidbody>()->GetHitInfo(Vec3::up(), 10.f);
    ASSERT_TRUE(own.has_value());
    EXPECT_NEAR(own->hitDistance, other->transform().position().magnitude(), 1e-5f);
    EXPECT_FALSE(other->GetComponent<PlRigidbody>()->GetHitInfo(Vec3::down(), 10.f).has_value());
    // Pulled from 4.5 away, not 5.
    EXPECT_NEAR(sheep->GetComponent<Rigidbody>()->velocity().y, -10.f * 4.5f * 0.0004f, 1e-6f);
}

// Runs one planet world with the given driver on a body thrown sideways, and returns the
// path it takes.
template <class Driver>
std::vector<Vec3> Path(bool steer) {
    TestWorld w(0.02f);
    GameObject* planet = w.Create("planet");
    planet->SetLayer(kPlanet);
    planet->AddComponent<SphereCollider>([](SphereCollider& s) { s.SetRadius(3.f); });
    planet->AddComponent<PlGravityCentre>([](PlGravityCentre& c) { c._collisionMask = LayerSet::Of(kPlanet); });
    GameObject* go = w.Create("walker");
    go->SetLayer(kBodies);
    go->transform().SetPosition(Vec3(0.5f, 4.f, 0.2f));
    go->AddComponent<SphereCollider>([](SphereCollider& s) { s.SetRadius(0.25f); });
    go->AddComponent<Rigidbody>();
    Driver* driver = go->AddComponent<Driver>();
    std::vector<Vec3> path;
    for (int i = 0; i < 150; ++i) {
        // The constexpr test drops the call for other drivers, which need not have
        // ChangeDirection. The steering vector grows with i from 0 to 149, so small and large
        // inputs are both tried.
        if constexpr (std::is_same_v<Driver, PlController>)
            if (steer) driver->ChangeDirection(Vec3(1.f, 0.f, 0.f) * static_cast<float>(i));
        w.Step(1);
        // Each step adds two entries, position then up direction, so positions have even indices
        // and 150 steps give 300 entries.
        path.push_back(go->transform().position());
        path.push_back(go->transform().up());
    }
    return path;
}

TEST(PlController, MovesExactlyLikeAPlanetBodyWhateverItIsSteered) {
    const std::vector<Vec3> body = Path<PlRigidbody>(false);
    const std::vector<Vec3> idle = Path<PlController>(false);
    const std::vector<Vec3> steered = Path<PlController>(true);
    ASSERT_EQ(body.size(), idle.size());
    for (std::size_t i = 0; i < body.size(); ++i) {
        // The comparison is exact on purpose: a steering input that leaked into the motion even
        // slightly would show up here.
        EXPECT_EQ(body[i].x, idle[i].x);
        EXPECT_EQ(body[i].y, idle[i].y);
        EXPECT_EQ(body[i].z, idle[i].z);
        EXPECT_EQ(idle[i].x, steered[i].x);
        EXPECT_EQ(idle[i].y, steered[i].y);
        EXPECT_EQ(idle[i].z, steered[i].z);
    }
    // The second entry from the end is the last position. Its limit of 3.3 lies just above the
    // resting distance of 3.25, which proves that the compared paths include a real fall.
    EXPECT_LT(body[body.size() - 2].magnitude(), 3.3f) << "it did fall";
    EXPECT_EQ(PlController().speed, 10.f);
}

TEST(PlRigidbody, WithoutAPlanetTheBodyIsLeftToItself) {
    TestWorld w(0.02f);
    GameObject* go = w.Create("lost");
    go->AddComponent<SphereCollider>();
    auto* rb = go->AddComponent<Rigidbody>([](Rigidbody& r) { r.SetVelocity(Vec3(1.f, 0.f, 0.f)); });
    go->AddComponent<PlRigidbody>();
    w.Step(10);
    // Ten steps give one message, so the missing planet is not reported again on each step.
    EXPECT_EQ(w.log().CountGame("_instance is null"), 1);
    EXPECT_FALSE(rb->useGravity());
    EXPECT_NEAR(rb->velocity().x, 1.f, 1e-5f);
    // Speed 1 over ten steps of 0.02 s makes 0.2: nothing pulls or brakes the body, even though
    // the engine's gravity has been switched off.
    EXPECT_NEAR(go->transform().position().x, 0.2f, 1e-4f);
}

} // namespace
} // namespace meadow::test
