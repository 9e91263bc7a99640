/*
 * Fills a scene with components that change it at random from their own hooks, and checks after
 * each frame that the object count still matches what the roots lead to. For every seed a fresh
 * world starts with 40 such objects; their Act calls spawn, destroy, toggle and re-parent, and
 * spawned objects carry the same component, so the churn feeds itself. The static counters are
 * shared by all instances and must be reset per seed. They and the watched Refs outlive the world,
 * so they can be checked after its teardown.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Random.h"
#include "tests/support/TestWorld.h"

namespace meadow {
namespace {

// Components that, from inside their own hooks, create, destroy, toggle and re-parent
// objects at random. The run must stay consistent: no hook on a dead object, every
// Ref to a removed object none, and the object count matching what is reachable.
struct Churner : Component {
    static inline int live = 0;
    static inline int hookOnDead = 0;
    static inline int created = 0;
    Ref<GameObject> self;
    Churner() { RegisterInvokable("Poke", [this] { Act(); }); }
    void Awake() override {
        ++live;
        ++created;
        self = &gameObject();
        if (Random::value() < 0.3f) InvokeRepeating("Poke", Random::Range(0.f, 0.1f), 0.05f);
    }
    // Pairs with the increment in Awake. A component destroyed before it awoke must get no
    // OnDestroy, or live would end below zero.
    void OnDestroy() override { --live; }
    Routine Wander() {
        for (;;) {
            co_await Wait(Random::Range(0.f, 0.05f));
            Act();
        }
    }
    void Start() override {
        if (Random::value() < 0.5f) StartRoutine(Wander());
    }
    void Update() override { Act(); }
    void FixedUpdate() override {
        if (Random::value() < 0.05f) Act();
    }

    void Act() {
        // Awake sets self, so a none here means a hook ran after the object was removed.
        if (!self) ++hookOnDead;
        Scene& s = scene();
        float r = Random::value();
        auto others = s.FindObjectsOfType<Churner>(true);
        Churner* other = others.empty() ? nullptr : others[static_cast<std::size_t>(Random::RangeInt(0, static_cast<int>(others.size())))];
        // Below 30 objects any r spawns. At 300 this branch is shut, so r below 0.08 falls through
        // to Destroy, whose chance rises from 2% to 10%.
        if ((r < 0.08f || s.objectCount() < 30) && s.objectCount() < 300) {
            GameObject* go = s.CreateObject("spawn", Random::value() < 0.5f ? &transform() : nullptr);
            go->AddComponent<Churner>();
        } else if (r < 0.10f && other) {
            s.Destroy(&other->gameObject());
        } else if (r < 0.12f && other) {
            other->gameObject().SetActive(!other->gameObject().activeSelf());
        } else if (r < 0.14f && other && other != this) {
            other->transform().SetParent(Random::value() < 0.5f ? &transform() : nullptr, Random::value() < 0.5f);
        } else if (r < 0.15f && other) {
            other->SetEnabled(!other->enabled());
        } else if (r < 0.155f && other && other != this && !other->transform().IsChildOf(&transform()) &&
                   !transform().IsChildOf(&other->transform())) {
            // The conditions spare this object and its relatives up and down the tree, because Act
            // is still running on this component.
            s.DestroyImmediate(&other->gameObject());
        } else if (r < 0.16f) {
            // May be reached from Wander or Poke, so the routine or repeat being stopped can be
            // the one now executing.
            StopAllRoutines();
            CancelInvoke();
        }
    }
};

// Walks down from the roots with an explicit stack. An object cut off from every root is missed,
// and one listed under two parents is counted twice; both upset the comparison with objectCount.
std::size_t CountReachable(const Scene& s) {
    std::size_t n = 0;
    std::vector<const Transform*> stack;
    for (GameObject* r : s.roots()) stack.push_back(&r->transform());
    while (!stack.empty()) {
        const Transform* t = stack.back();
        stack.pop_back();
        ++n;
        for (Transform* c : t->children()) stack.push_back(c);
    }
    return n;
}

TEST(SceneChurnTest, RandomChangesFromInsideHooksKeepTheSceneConsistent) {
    for (std::uint64_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        Churner::live = 0;
        Churner::hookOnDead = 0;
        Churner::created = 0;
        std::vector<Ref<GameObject>> watched;
        {
            test::TestWorld w(1.f / 60.f, seed);
            for (int i = 0; i < 40; ++i) {
                GameObject* go = w.Create("seed");
                go->AddComponent<Churner>();
                watched.emplace_back(go);
            }
            for (int frame = 0; frame < 400; ++frame) {
                w.Step(1);
                ASSERT_EQ(CountReachable(w.scene()), w.scene().objectCount());
            }
            EXPECT_EQ(Churner::hookOnDead, 0);
            EXPECT_GT(Churner::created, 1000) << "the run should churn hard";
        }
        // The scene tore everything down: every Ref is none and every OnDestroy ran.
        for (auto& r : watched) EXPECT_FALSE(r);
        EXPECT_EQ(Churner::live, 0);
    }
}

} // namespace
} // namespace meadow
