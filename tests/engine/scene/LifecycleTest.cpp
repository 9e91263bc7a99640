/*
 * Checks when a component's hooks run and when objects really go away, by stepping a small test
 * world frame by frame. Recorder components append each hook to the shared g_calls, which a table
 * of scenarios, and some of the single tests, filter through Only and compare as a whole sequence.
 * The other tests use small local components or Ref handles to look at fixed steps, update visits,
 * destruction and delays. As g_calls outlives the worlds, it has to be cleared before each new
 * sequence is recorded.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/time/Time.h"
#include "tests/support/TestWorld.h"

namespace meadow {
namespace {

// Global so that it still holds OnDisable and OnDestroy entries after the components that wrote
// them are gone.
std::vector<std::string> g_calls;

// Appends every hook it receives, tagged with its own label.
class Recorder : public Component {
public:
    // Set it through the AddComponent initializer, as Add does; when set later, Awake and OnEnable
    // are already logged under "r".
    std::string label = "r";
    void Awake() override { g_calls.push_back(label + ".Awake"); }
    void OnEnable() override { g_calls.push_back(label + ".OnEnable"); }
    void Start() override { g_calls.push_back(label + ".Start"); }
    void FixedUpdate() override { g_calls.push_back(label + ".FixedUpdate"); }
    void Update() override { g_calls.push_back(label + ".Update"); }
    void LateUpdate() override { g_calls.push_back(label + ".LateUpdate"); }
    void OnDisable() override { g_calls.push_back(label + ".OnDisable"); }
    void OnDestroy() override { g_calls.push_back(label + ".OnDestroy"); }
    void OnApplicationQuit() override { g_calls.push_back(label + ".OnApplicationQuit"); }
};

using Calls = std::vector<std::string>;

// Keeps the entries that end in one of the given hooks, in their original order. The leading dot
// in a hook matters: ".Update" matches "a.Update" but neither "a.LateUpdate" nor "a.FixedUpdate".
// The size check comes first because compare would throw on a start position that wrapped below
// zero.
Calls Only(const Calls& all, const std::vector<std::string>& hooks) {
    Calls out;
    for (auto& c : all) {
        // Searching backwards from position 0 can only match at the very start, so this is a
        // prefix test.
        if (c.rfind("--", 0) == 0) {
            out.push_back(c);  // scenario markers always stay
            continue;
        }
        for (auto& h : hooks)
            if (c.size() >= h.size() && c.compare(c.size() - h.size(), h.size(), h) == 0) out.push_back(c);
    }
    return out;
}

class LifecycleTest : public ::testing::Test {
public:
    void SetUp() override { g_calls.clear(); }
    // The initializer runs before Awake, so even the first hook carries the label.
    Recorder* Add(GameObject* go, const char* label) {
        return go->AddComponent<Recorder>([&](Recorder& r) { r.label = label; });
    }
};

TEST_F(LifecycleTest, ScenariosGiveTheExpectedHookSequences) {
    // run drives the world and may add "--" markers to g_calls; filter picks the hooks that
    // matter, and expected must match what remains, order included.
    struct Scenario {
        const char* name;
        std::function<void(test::TestWorld&, LifecycleTest&)> run;
        std::vector<std::string> filter;
        Calls expected;
    };
    const std::vector<std::string> lifecycle{".Awake", ".OnEnable", ".Start", ".OnDisable", ".OnDestroy"};
    std::vector<Scenario> scenarios = {
        {"created active: awake and enable at once, start before the first update",
         [](test::TestWorld& w, LifecycleTest& t) {
             // Awake and OnEnable run inside Add, which is why they come before the marker in the
             // expected list.
             t.Add(w.Create("a"), "a");
             g_calls.push_back("--created");
             w.Step(1);
         },
         {".Awake", ".OnEnable", ".Start", ".Update"},
         {"a.Awake", "a.OnEnable", "--created", "a.Start", "a.Update"}},
        {"under an inactive parent: nothing until the parent turns on",
         [](test::TestWorld& w, LifecycleTest& t) {
             GameObject* parent = w.Create("parent");
             parent->SetActive(false);
             t.Add(w.Create("child", &parent->transform()), "c");
             // These two frames must leave no trace: the expected list begins with the marker.
             w.Step(2);
             g_calls.push_back("--activate");
             parent->SetActive(true);
             w.Step(1);
         },
         lifecycle,
         {"--activate", "c.Awake", "c.OnEnable", "c.Start"}},
        {"toggling the object raises disable and enable every time, awake and start once",
         [](test::TestWorld& w, LifecycleTest& t) {
             GameObject* go = w.Create("a");
             t.Add(go, "a");
             w.Step(1);
             // Both off and on pairs fall between two frames, yet each switch raises its own hook;
             // they are not merged into the final state.
             go->SetActive(false);
             go->SetActive(true);
             go->SetActive(false);
             go->SetActive(true);
             w.Step(1);
         },
         lifecycle,
         {"a.Awake", "a.OnEnable", "a.Start", "a.OnDisable", "a.OnEnable", "a.OnDisable", "a.OnEnable"}},
        {"a component disabled before its first frame starts only once enabled",
         [](test::TestWorld& w, LifecycleTest& t) {
             Recorder* r = t.Add(w.Create("a"), "a");
             // The component woke and was enabled when added, so this raises OnDisable, while
             // Start stays pending over the next two frames.
             r->SetEnabled(false);
             w.Step(2);
             g_calls.push_back("--enable");
             r->SetEnabled(true);
             w.Step(1);
         },
         lifecycle,
         {"a.Awake", "a.OnEnable", "a.OnDisable", "--enable", "a.OnEnable", "a.Start"}},
        {"destroyed during its update: disable and destroy at the end of the frame",
         [](test::TestWorld& w, LifecycleTest& t) {
             GameObject* go = w.Create("a");
             t.Add(go, "a");
             w.Step(1);
             // Drops the hooks of the first frame, whose Update would otherwise pass the filter
             // ahead of the marker.
             g_calls.clear();
             w.scene().Destroy(go);
             g_calls.push_back("--queued");
             w.Step(1);
         },
         {".Update", ".LateUpdate", ".OnDisable", ".OnDestroy"},
         // Destroy only takes effect at the end of a frame, so the object still runs this one.
         {"--queued", "a.Update", "a.LateUpdate", "a.OnDisable", "a.OnDestroy"}},
        {"never active: destroyed without awake, enable or destroy hooks",
         [](test::TestWorld& w, LifecycleTest& t) {
             GameObject* go = w.Create("a");
             // Switched off before the component is added, so Awake never runs, and without Awake
             // there is no OnDestroy either.
             go->SetActive(false);
             t.Add(go, "a");
             w.scene().Destroy(go);
             w.Step(1);
         },
         lifecycle,
         {}},
        {"quit reaches every awake component",
         [](test::TestWorld& w, LifecycleTest& t) {
             t.Add(w.Create("a"), "a");
             GameObject* off = w.Create("off");
             // The component added to this object never wakes, so only "a" appears in the expected
             // list.
             off->SetActive(false);
             t.Add(off, "off");
             w.Step(1);
             w.scene().RunApplicationQuit();
         },
         {".OnApplicationQuit"},
         {"a.OnApplicationQuit"}},
    };
    for (auto& s : scenarios) {
        SCOPED_TRACE(s.name);
        g_calls.clear();
        {
            // A fresh world for each scenario. The comparison happens while it is still alive, so
            // hooks raised by its teardown cannot slip into the result.
            test::TestWorld w;
            s.run(w, *this);
            EXPECT_EQ(Only(g_calls, s.filter), s.expected);
        }
    }
}

TEST_F(LifecycleTest, ParentComponentsWakeBeforeChildren) {
    test::TestWorld w;
    GameObject* parent = w.Create("p");
    parent->SetActive(false);
    GameObject* child = w.Create("c", &parent->transform());
    // The child's component is added first on purpose: the expected order then can only come from
    // the hierarchy, not from the order of adding.
    Add(child, "child");
    Add(parent, "parent");
    parent->SetActive(true);
    EXPECT_EQ(Only(g_calls, {".Awake"}), (Calls{"parent.Awake", "child.Awake"}));
}

TEST_F(LifecycleTest, InitRunsBeforeAwake) {
    test::TestWorld w;
    std::string seenInAwake;
    struct Wired : Component {
        std::string* sink = nullptr;
        std::string value;
        void Awake() override { *sink = value; }
    };
    // Awake writes through sink, so this would dereference null if the initializer ran any later.
    w.Create("a")->AddComponent<Wired>([&](Wired& c) {
        c.sink = &seenInAwake;
        c.value = "wired";
    });
    EXPECT_EQ(seenInAwake, "wired");
}

// The step count follows accumulated scaled time, not the number of frames.
TEST_F(LifecycleTest, FixedUpdateRunsByAccumulatedScaledTime) {
    struct Case {
        float frame;
        float scale;
        int frames;
        std::vector<int> stepsPerFrame;
    };
    // With a fixed step of 0.02, a frame of 0.05 runs 2 steps and keeps 0.01; the next has 0.06
    // and runs 3, hence 2, 3, 2, 3. Frames of 1/60 start with 0 because 0.0167 is not yet a whole
    // step. Half scale turns 0.02 into 0.01 a frame, and scale 0 adds nothing.
    std::vector<Case> cases = {
        {0.01f, 1.f, 4, {0, 1, 0, 1}},
        {0.02f, 1.f, 3, {1, 1, 1}},
        {0.05f, 1.f, 4, {2, 3, 2, 3}},
        {1.f / 60.f, 1.f, 6, {0, 1, 1, 1, 1, 1}},
        {0.02f, 0.5f, 4, {0, 1, 0, 1}},
        {0.02f, 0.f, 3, {0, 0, 0}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "frame " << c.frame << " scale " << c.scale);
        test::TestWorld w(c.frame);
        Time::SetTimeScale(c.scale);
        struct Counter : Component {
            int steps = 0;
            float seenDelta = 0.f;
            void FixedUpdate() override {
                ++steps;
                // Inside a fixed step deltaTime gives the fixed length, so 0.02 is expected
                // whatever the frame length or scale.
                seenDelta = Time::deltaTime();
            }
        };
        // Created before the first frame, so it is started by the first fixed step.
        auto* counter = w.Create("c")->AddComponent<Counter>();
        std::vector<int> got;
        for (int i = 0; i < c.frames; ++i) {
            int before = counter->steps;
            w.Step(1);
            got.push_back(counter->steps - before);
        }
        EXPECT_EQ(got, c.stepsPerFrame);
        // At scale 0 no step ran and seenDelta still has its initial 0.
        if (counter->steps > 0) {
            EXPECT_FLOAT_EQ(counter->seenDelta, 0.02f);
        }
    }
}

TEST_F(LifecycleTest, OnlyComponentsThatOverrideUpdateAreVisited) {
    test::TestWorld w;
    struct Idle : Component {};
    struct Busy : Component {
        int n = 0;
        void Update() override { ++n; }
    };
    // Inherits Update without overriding it itself; the override in its base must be enough for it
    // to be visited in all three frames.
    struct BusyChild : Busy {};
    GameObject* go = w.Create("a");
    go->AddComponent<Idle>();
    auto* b = go->AddComponent<BusyChild>();
    w.Step(3);
    EXPECT_EQ(b->n, 3);
}

TEST_F(LifecycleTest, RefTestsAsNoneOnceTheObjectIsDestroyed) {
    test::TestWorld w;
    GameObject* go = w.Create("a");
    auto* r = Add(go, "a");
    Ref<GameObject> objRef(go);
    Ref<Recorder> compRef(r);
    // Converted from a Ref to the derived type, to check that a handle to a base type goes empty
    // along with the one it came from.
    Ref<Component> baseRef = compRef;
    Ref<Transform> transformRef(&go->transform());
    w.scene().Destroy(go);
    EXPECT_TRUE(objRef);  // still here until the end of the frame
    w.Step(1);
    EXPECT_FALSE(objRef);
    EXPECT_FALSE(compRef);
    EXPECT_FALSE(baseRef);
    EXPECT_FALSE(transformRef);
    EXPECT_EQ(compRef.get(), nullptr);
    EXPECT_EQ(w.scene().objectCount(), 0u);
}

TEST_F(LifecycleTest, DestroyingAParentTakesItsChildren) {
    test::TestWorld w;
    GameObject* parent = w.Create("p");
    GameObject* child = w.Create("c", &parent->transform());
    Add(child, "child");
    Ref<GameObject> childRef(child);
    w.scene().Destroy(parent);
    w.Step(1);
    EXPECT_FALSE(childRef);
    // Only the parent was passed to Destroy, so the child's OnDestroy has to come from the
    // parent's removal.
    EXPECT_EQ(Only(g_calls, {".OnDestroy"}), (Calls{"child.OnDestroy"}));
}

TEST_F(LifecycleTest, AnObjectSwitchedBackOnByItsOwnOnDisableStillGoes) {
    test::TestWorld w;
    // Switches its object off and on again from within OnDisable. Once the object is being
    // destroyed this must neither rescue it nor raise a second OnDisable or a new OnEnable.
    struct Stubborn : Recorder {
        void OnDisable() override {
            Recorder::OnDisable();
            gameObject().SetActive(false);
            gameObject().SetActive(true);
        }
    };
    GameObject* go = w.Create("a");
    go->AddComponent<Stubborn>([](Stubborn& s) { s.label = "s"; });
    Ref<GameObject> ref(go);
    w.Step(1);
    // Removes the OnEnable logged at creation, which the filter below would let through.
    g_calls.clear();
    w.scene().Destroy(go);
    w.Step(1);
    EXPECT_FALSE(ref);
    EXPECT_EQ(Only(g_calls, {".OnEnable", ".OnDisable", ".OnDestroy"}), (Calls{"s.OnDisable", "s.OnDestroy"}));
}

TEST_F(LifecycleTest, DestroyWithDelayWaitsScaledTime) {
    test::TestWorld w(0.1f);
    GameObject* go = w.Create("a");
    Ref<GameObject> ref(go);
    w.scene().Destroy(go, 0.5f);
    // Four frames make 0.4 of the 0.5 delay, so the object is still there; the fifth completes it.
    w.Step(4);
    EXPECT_TRUE(ref);
    w.Step(1);
    EXPECT_FALSE(ref);
}

TEST_F(LifecycleTest, ComponentsCreatedDuringUpdateStartNextFrame) {
    test::TestWorld w;
    struct Spawner : Component {
        bool spawned = false;
        void Update() override {
            // Without this guard each further Update would add another Recorder.
            if (spawned) return;
            spawned = true;
            Recorder* r = gameObject().AddComponent<Recorder>();
            // Set after Awake and OnEnable have been logged as "r", which the filter drops; Start
            // comes a frame later and sees "late".
            r->label = "late";
        }
    };
    w.Create("a")->AddComponent<Spawner>();
    w.Step(1);
    EXPECT_EQ(Only(g_calls, {".Start", ".Update"}), Calls{});
    w.Step(1);
    EXPECT_EQ(Only(g_calls, {".Start", ".Update"}), (Calls{"late.Start", "late.Update"}));
}

} // namespace
} // namespace meadow
