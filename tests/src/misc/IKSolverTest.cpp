#include <gtest/gtest.h>

#include <vector>

#include "engine/scene/Transform.h"
#include "src/misc/IKSolver.h"
#include "tests/support/TestWorld.h"

namespace meadow::test {
namespace {

// An arm of three bones (lengths 1, 0.8, 0.5) hanging from a shoulder at (0, 2, 0), each joint
// a child of the one before, stretched straight out along +x at rest.
class IKSolverTest : public ::testing::Test {
protected:
    void SetUp() override {
        body = w.Create("shepherd");
        const Vec3 joints[] = {{0.f, 2.f, 0.f}, {1.f, 2.f, 0.f}, {1.8f, 2.f, 0.f}, {2.3f, 2.f, 0.f}};
        Transform* parent = &body->transform();
        for (const Vec3& p : joints) {
            GameObject* j = w.Create("joint", parent);
            j->transform().SetPosition(p);
            chain.push_back(&j->transform());
            parent = &j->transform();
        }
        target = &w.Create("bucket")->transform();
        pole = &w.Create("elbow hint")->transform();
        solver = body->AddComponent<IKSolver>([this](IKSolver& s) {
            for (Transform* t : chain) s.bones.emplace_back(t);
            s.endPoint = target;
        });
    }

    void ExpectLengthsKept() {
        const float lengths[] = {1.f, 0.8f, 0.5f};
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(Vec3::Distance(chain[i]->position(), chain[i + 1]->position()), lengths[i], 1e-4f) << i;
    }

    TestWorld w{0.02f};
    GameObject* body = nullptr;
    std::vector<Transform*> chain;
    Transform* target = nullptr;
    Transform* pole = nullptr;
    IKSolver* solver = nullptr;
};

TEST_F(IKSolverTest, MeasuresTheChainAtRest) {
    EXPECT_NEAR(solver->boneLength(0), 1.f, 1e-6f);
    EXPECT_NEAR(solver->boneLength(2), 0.5f, 1e-6f);
    EXPECT_EQ(solver->boneLength(3), 0.f);
    EXPECT_NEAR(solver->chainLength(), 2.3f, 1e-5f);
}

TEST_F(IKSolverTest, TheTipReachesPointsWithinReachAndTheBonesKeepTheirLengths) {
    const std::vector<Vec3> targets = {
        {1.f, 1.f, 0.5f}, {0.5f, 3.f, 1.f}, {-1.f, 2.f, 0.f}, {0.3f, 2.1f, 0.f}, {2.2f, 2.f, 0.f}};
    solver->iterations = 30;
    for (const Vec3& t : targets) {
        SCOPED_TRACE(testing::Message() << t.x << ", " << t.y << ", " << t.z);
        target->SetPosition(t);
        w.Step(1);
        EXPECT_LT(Vec3::Distance(chain[3]->position(), t), 2e-3f);
        EXPECT_EQ(chain[0]->position(), Vec3(0.f, 2.f, 0.f)) << "the root stays";
        ExpectLengthsKept();
    }
}

TEST_F(IKSolverTest, AnEndPointOutOfReachHasTheChainPointStraightAtIt) {
    target->SetPosition(Vec3(0.f, 2.f, 10.f));
    w.Step(1);
    for (int i = 1; i <= 3; ++i) {
        const Vec3 d = (chain[i]->position() - chain[i - 1]->position()).normalized();
        EXPECT_NEAR(Vec3::Angle(d, Vec3::forward()), 0.f, 0.01f) << i;
    }
    EXPECT_NEAR(chain[3]->position().z, 2.3f, 1e-4f);
    ExpectLengthsKept();
    // Each bone's own axis turned with it: the first bone's x axis pointed along it at rest.
    EXPECT_NEAR(Vec3::Angle(chain[0]->right(), Vec3::forward()), 0.f, 0.05f);
}

TEST_F(IKSolverTest, TheMiddleJointsBendTowardsThePole) {
    solver->poleTarget = pole;
    solver->iterations = 20;
    // On the rest line (no bend to start from) and off it (bent the other way by the solve).
    for (const Vec3 end : {Vec3(1.4f, 2.f, 0.f), Vec3(1.2f, 2.f, 0.9f)}) {
        target->SetPosition(end);
        for (float side : {1.f, -1.f}) {
            SCOPED_TRACE(testing::Message() << end.z << " side " << side);
            pole->SetPosition(Vec3(0.7f, 2.f + 3.f * side, 0.f));
            w.Step(1);
            EXPECT_GT((chain[1]->position().y - 2.f) * side, 0.1f) << "elbow on the pole's side";
            // The joints turn one after another from the shoulder out, so the last one turned
            // stands off the line through its neighbours straight towards the pole.
            for (int i = 2; i < 3; ++i) {
                const Vec3 a = chain[i - 1]->position();
                const Vec3 axis = (chain[i + 1]->position() - a).normalized();
                const Vec3 joint = Vec3::ProjectOnPlane(chain[i]->position() - a, axis);
                const Vec3 toward = Vec3::ProjectOnPlane(pole->position() - a, axis);
                EXPECT_NEAR(Vec3::Angle(joint, toward), 0.f, 0.1f) << i;
            }
            EXPECT_LT(Vec3::Distance(chain[3]->position(), end), 2e-3f);
            ExpectLengthsKept();
        }
    }
}

TEST_F(IKSolverTest, EachSolveStartsFromTheRestPoseCarriedByTheBody) {
    target->SetPosition(Vec3(2.3f, 2.f, 0.f));  // where the tip rests
    w.Step(1);
    EXPECT_EQ(chain[1]->position(), Vec3(1.f, 2.f, 0.f));
    EXPECT_EQ(chain[2]->position(), Vec3(1.8f, 2.f, 0.f));

    // The shepherd turns a quarter about y and walks: the arm at rest turns and walks with him.
    body->transform().SetPositionAndRotation(Vec3(5.f, 0.f, 0.f), Quat::Euler(0.f, 90.f, 0.f));
    const Vec3 restTip = body->transform().TransformPoint(Vec3(2.3f, 2.f, 0.f));
    target->SetPosition(restTip);
    w.Step(1);
    EXPECT_LT(Vec3::Distance(chain[3]->position(), restTip), 1e-4f);
    EXPECT_LT(Vec3::Distance(chain[1]->position(), body->transform().TransformPoint(Vec3(1.f, 2.f, 0.f))), 1e-4f);
}

TEST(IKSolver, AChainTooShortOrWithoutAnEndPointIsLeftAlone) {
    TestWorld w(0.02f);
    GameObject* a = w.Create("a");
    GameObject* b = w.Create("b", &a->transform());
    b->transform().SetLocalPosition(Vec3(1.f, 0.f, 0.f));
    GameObject* target = w.Create("target");
    target->transform().SetPosition(Vec3(0.f, 1.f, 0.f));
    auto* single = a->AddComponent<IKSolver>([&](IKSolver& s) {
        s.bones = {&a->transform()};
        s.endPoint = &target->transform();
    });
    auto* noTarget = a->AddComponent<IKSolver>([&](IKSolver& s) { s.bones = {&a->transform(), &b->transform()}; });
    w.Step(2);
    EXPECT_EQ(single->chainLength(), 0.f);
    EXPECT_EQ(noTarget->chainLength(), 1.f);
    EXPECT_EQ(b->transform().position(), Vec3(1.f, 0.f, 0.f));
}

} // namespace
} // namespace meadow::test
