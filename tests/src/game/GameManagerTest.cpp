#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "engine/ui/Image.h"
#include "src/camera/CameraTools.h"
#include "src/core/DisplayBase.h"
#include "src/game/GameManager.h"
#include "src/game/NumberDisplay.h"
#include "src/game/UIManager.h"
#include "tests/src/game/GameTestKit.h"
#include "tests/src/game/LoadStandIns.h"
#include "tests/support/TestWorld.h"

namespace meadow {
namespace {

using test::StandInHerd;
using test::StandInHouse;
using test::StandInShepherd;

// The defaults describe a complete scene with three saved sheep; a test changes only what it is
// about.
struct Options {
    // An empty value leaves the key out of the save, which differs from a stored 0: the counter
    // then falls back to its default of 1.
    std::optional<int> savedHerd = 3;
    // Sheep the herd holds before the load runs.
    int herdAlready = 0;
    bool withShepherd = true;
    bool withCounter = true;
    bool withHerd = true;
    bool withCameraTools = true;
};

// The scene the game controller expects, with stand-ins for the land, the shepherd and the
// herd; the controller itself is made by Launch(), last, as the scene assembly does.
struct GameWorld {
    test::TestWorld w;
    test::LoadJournal journal;
    DisplayBase* mainMenu = nullptr;
    DisplayBase* inGameMenu = nullptr;
    DisplayBase* endGameMenu = nullptr;
    Image* fade = nullptr;
    NumberDisplay* sheepCounter = nullptr;
    StandInShepherd* shepherd = nullptr;
    StandInHouse* house = nullptr;
    StandInHerd* herd = nullptr;
    GameObject* spawn = nullptr;
    GameManager* gm = nullptr;
    std::vector<std::string> events;

    // The order matters: the save is filled before anything can read it, and objects are made
    // before those that point to them.
    explicit GameWorld(Options o = {}) {
        if (o.savedHerd) w.saves().SetInt("sheep", *o.savedHerd);
        mainMenu = Panel("main menu");
        inGameMenu = Panel("in-game menu");
        endGameMenu = Panel("end menu");
        w.Create("ui")->AddComponent<UIManager>([&](UIManager& ui) {
            ui.mainMenu = mainMenu;
            ui.inGameMenu = inGameMenu;
            ui.endGameMenu = endGameMenu;
        });
        if (o.withCounter) {
            // On the in-game panel, hidden at first: the load is what reads it.
            GameObject* counter = w.Create("sheep counter", &inGameMenu->transform());
            sheepCounter = counter->AddComponent<NumberDisplay>([](NumberDisplay& d) {
                d._saveName = "sheep";
                d._defaultValue = 1;
            });
        }
        if (o.withCameraTools) {
            GameObject* image = w.Create("fade");
            fade = image->AddComponent<Image>([](Image& i) { i.color = Rgba{0.f, 0.f, 0.f, 0.f}; });
            GameObject* cam = w.Create("camera");
            cam->AddComponent<Camera>();
            cam->AddComponent<CameraTools>([&](CameraTools& t) { t.fadeImage = fade; });
        }
        if (o.withShepherd) {
            GameObject* player = w.Create("shepherd");
            // Switched off before the component is added, so that OnEnable first runs when the
            // load turns the shepherd on. Otherwise the journal would already hold "shepherd on"
            // before the launch.
            player->SetActive(false);
            shepherd = player->AddComponent<StandInShepherd>([&](StandInShepherd& s) {
                s.journal = &journal;
                // Null when the scene has no counter; SheepCounter() then returns null and the
                // herd stores nothing.
                s.sheepDisplay = sheepCounter;
            });
        }
        house = w.Create("house")->AddComponent<StandInHouse>([&](StandInHouse& h) { h.journal = &journal; });
        if (o.withHerd)
            herd = w.Create("herd")->AddComponent<StandInHerd>([&](StandInHerd& h) {
                h.journal = &journal;
                h.count = o.herdAlready;
            });
        spawn = w.Create("spawn");
        // Away from the origin, so that a position never passed on would be noticed.
        spawn->transform().SetPosition({4.f, 0.5f, -2.f});
    }

    DisplayBase* Panel(const char* name) {
        GameObject* go = w.Create(name);
        // Panels start hidden, so each one seen active later was shown by the code under test.
        go->SetActive(false);
        return go->AddComponent<DisplayBase>();
    }

    // Call once, after the scene is complete. The listeners are added in the initializer because
    // the start event already fires during creation; added afterwards, they would miss it. They
    // capture this, so the GameWorld must stay where it is from here on.
    void Launch() {
        gm = w.Create("game")->AddComponent<GameManager>([&](GameManager& g) {
            if (shepherd) g.shepherd = shepherd;
            g._house = house;
            g._sheepSpawnPoint = &spawn->transform();
            g.onGameStart.AddListener([this] { events.push_back("start"); });
            g.onGameLoad.AddListener([this] { events.push_back("load"); });
            g.onGameEnd.AddListener([this] { events.push_back("end"); });
        });
    }

    // The order is main menu, in-game menu, end menu. It reads each panel's own flag, so a hidden
    // parent would not change the answer.
    std::vector<bool> Panels() const {
        return {mainMenu->gameObject().activeSelf(), inGameMenu->gameObject().activeSelf(),
                endGameMenu->gameObject().activeSelf()};
    }
    using Strings = std::vector<std::string>;
};

TEST(GameManagerTest, FirstLaunchStartsAtOnceAndLoadsBehindTwoFades) {
    GameWorld g;
    double loadedAt = -1.0;
    g.Launch();
    // Adding this listener after the launch is early enough, as the load event comes only after
    // both fades.
    g.gm->onGameLoad.AddListener([&] { loadedAt = Time::timeAsDouble(); });

    EXPECT_EQ(Time::targetFrameRate(), 60);
    EXPECT_EQ(g.events, GameWorld::Strings{"start"}) << "started in the creation frame";
    EXPECT_TRUE(g.gm->gameOn());
    EXPECT_EQ(g.w.analytics().Count("game_started"), 1);
    EXPECT_EQ(g.Panels(), (std::vector<bool>{false, true, false}));
    EXPECT_TRUE(g.fade->raycastTarget) << "the screen is going dark";
    // Nothing may be loaded while the player can still see the scene.
    EXPECT_TRUE(g.journal.lines.empty());
    EXPECT_FALSE(g.shepherd->gameObject().activeSelf());

    // Between the two fades' ends: the load's work is done, but its event has not fired. The
    // journal also fixes the order, with the house before the shepherd and the shepherd before the
    // sheep.
    g.w.Advance(0.3);
    EXPECT_EQ(g.journal.lines, (GameWorld::Strings{"house init", "shepherd on", "add sheep 3"}));
    ASSERT_EQ(g.herd->calls.size(), 1u);
    EXPECT_EQ(g.herd->calls[0].position, (Vec3{4.f, 0.5f, -2.f}));
    EXPECT_EQ(g.herd->calls[0].forward, (Vec3{0.f, -1.f, 0.f}));
    EXPECT_FALSE(g.herd->calls[0].spawnDummy);
    EXPECT_EQ(g.events, GameWorld::Strings{"start"});

    g.w.Advance(0.2);
    EXPECT_EQ(g.events, (GameWorld::Strings{"start", "load"}));
    EXPECT_GE(loadedAt, 0.4 - 1e-6);
    // The event can only fall on a frame, so it gets two and a half frames of room: from 0.4 to
    // about 0.442 seconds.
    EXPECT_LE(loadedAt, 0.4 + 2.5 / 60.0);
    // The load shows the main menu again beside the in-game menu; the game stays on.
    EXPECT_EQ(g.Panels(), (std::vector<bool>{true, true, false}));
    EXPECT_TRUE(g.gm->gameOn());
    EXPECT_EQ(g.fade->alpha(), 0.f);
    EXPECT_FALSE(g.fade->raycastTarget);
    EXPECT_EQ(g.sheepCounter->value(), 3);
    EXPECT_EQ(g.w.saves().GetInt("sheep", -1), 3);

    // Another second passes to show that neither the load nor the start repeats.
    g.w.Advance(1.0);
    EXPECT_EQ(g.events, (GameWorld::Strings{"start", "load"}));
    EXPECT_EQ(g.w.analytics().Count("game_started"), 1);
    EXPECT_EQ(g.house->inits, 1);
}

TEST(GameManagerTest, StartWhileOnAndEndWhileOffChangeNothing) {
    GameWorld g;
    g.Launch();
    // Lets the load finish first, so that later changes can only come from the calls below.
    g.w.Advance(0.5);
    const auto panels = g.Panels();
    g.gm->StartGame();
    EXPECT_EQ(g.events, (GameWorld::Strings{"start", "load"}));
    EXPECT_EQ(g.w.analytics().Count("game_started"), 1);
    // A start that took effect would have hidden the main menu, as the one at launch does.
    EXPECT_EQ(g.Panels(), panels);

    g.gm->EndGame(true);
    EXPECT_FALSE(g.gm->gameOn());
    EXPECT_EQ(g.Panels(), (std::vector<bool>{true, false, true}));
    // The game is already off, so this second call adds no "end" event and leaves the panels
    // alone.
    g.gm->EndGame(false);
    EXPECT_EQ(g.events, (GameWorld::Strings{"start", "load", "end"}));
    EXPECT_EQ(g.Panels(), (std::vector<bool>{true, false, true}));
    // The single entry is the start; ending a game by itself reports nothing.
    EXPECT_EQ(g.w.analytics().events.size(), 1u);
}

TEST(GameManagerTest, RestartHidesThePanelOfTheStateAndLeavesTheGameOff) {
    struct Case {
        const char* name;
        bool endFirst;
        std::vector<bool> panelsAfterRestart;  // main, in-game, end
    } cases[] = {
        // The end menu is shown by hand while on, to show that only the in-game menu goes.
        {"while on", false, {true, false, true}},
        {"after EndGame", true, {true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameWorld g;
        g.Launch();
        g.w.Advance(0.5);
        if (c.endFirst)
            g.gm->EndGame(true);
        else
            g.endGameMenu->Show();
        // While on, the panels go from main, in-game and end all shown to main and end. After
        // EndGame, main and end are shown and only main is left.
        g.gm->RestartGame();
        EXPECT_FALSE(g.gm->gameOn());
        EXPECT_EQ(g.Panels(), c.panelsAfterRestart);

        // The restart loads again behind the fades, so its results need the same half second as a
        // launch.
        g.w.Advance(0.5);
        EXPECT_FALSE(g.gm->gameOn()) << "a restart does not start the game";
        EXPECT_TRUE(g.mainMenu->gameObject().activeSelf());
        EXPECT_EQ(g.house->inits, 2);
        EXPECT_EQ(g.w.analytics().Count("game_started"), 1);
        const auto& e = g.events;
        EXPECT_EQ(std::count(e.begin(), e.end(), "load"), 2);
        EXPECT_EQ(std::count(e.begin(), e.end(), "start"), 1);
        // The herd of the first load is still there, so the second adds nobody.
        ASSERT_EQ(g.herd->calls.size(), 2u);
        // Three saved and three present leave zero to add, yet the herd is still called.
        EXPECT_EQ(g.herd->calls[1].quantity, 0);
        EXPECT_EQ(g.herd->count, 3);
        EXPECT_EQ(g.w.saves().GetInt("sheep", -1), 3);

        // Shows that the restart left a state from which a new game can be started and is counted
        // again.
        g.gm->StartGame();
        EXPECT_TRUE(g.gm->gameOn());
        EXPECT_EQ(g.w.analytics().Count("game_started"), 2);
    }
}

// The number added is the saved herd minus the sheep already there, but not below zero. With 5
// saved and 2 there, 3 are added and 5 is stored. With 2 saved and 4 there, none are added and the
// counter rises to 4, because the herd writes its real size back.
TEST(GameManagerTest, TheLoadAddsOnlyTheSheepMissingFromTheSavedHerd) {
    struct Case {
        std::optional<int> saved;
        int already;
        int added, stored;
    } cases[] = {
        {3, 0, 3, 3}, {0, 0, 0, 0}, {std::nullopt, 0, 1, 1},  // a fresh save: the counter's default
        {5, 2, 3, 5}, {3, 3, 0, 3}, {2, 4, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.saved.value_or(-1)) + " saved, " + std::to_string(c.already) + " there");
        Options o;
        o.savedHerd = c.saved;
        o.herdAlready = c.already;
        GameWorld g(o);
        g.Launch();
        g.w.Advance(0.5);
        // One call is expected even when nothing is to be added, since that call is what brings
        // the counter in line with the herd.
        ASSERT_EQ(g.herd->calls.size(), 1u);
        EXPECT_EQ(g.herd->calls[0].quantity, c.added);
        EXPECT_EQ(g.sheepCounter->value(), c.stored);
        EXPECT_EQ(g.w.saves().GetInt("sheep", -1), c.stored);
    }
}

// An empty score stands for no "game_finished" event at all, not for an event without a score.
TEST(GameManagerTest, QuitReportsTheHerdAsScoreOnlyWithACounter) {
    struct Case {
        const char* name;
        bool withShepherd, withCounter;
        std::optional<float> score;
    } cases[] = {
        {"shepherd with counter", true, true, 3.f},
        {"no shepherd", false, true, std::nullopt},
        {"shepherd without counter", true, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Options o;
        // Without a shepherd the counter still exists in the scene, but no score is reported, so
        // having the counter alone is not enough.
        o.withShepherd = c.withShepherd;
        o.withCounter = c.withCounter;
        GameWorld g(o);
        g.Launch();
        g.w.Advance(0.5);
        EXPECT_EQ(g.events, (GameWorld::Strings{"start", "load"})) << "the load runs either way";
        g.w.scene().RunApplicationQuit();
        const auto& ev = g.w.analytics().events;
        // The first entry is the start from the launch. Being an ASSERT, this also guards the read
        // of entry 1 below.
        ASSERT_EQ(ev.size(), c.score ? 2u : 1u);
        if (c.score) {
            EXPECT_EQ(ev[1].event, "game_finished");
            EXPECT_EQ(ev[1].score, c.score);
        }
    }
}

TEST(GameManagerTest, AMissingHerdIsLoggedAndTheLoadStillEnds) {
    Options o;
    o.withHerd = false;
    GameWorld g(o);
    g.Launch();
    g.w.Advance(0.5);
    EXPECT_EQ(g.w.log().CountGame("_instance is null"), 1);
    // The steps before the herd have run, and no "add sheep" line follows them.
    EXPECT_EQ(g.journal.lines, (GameWorld::Strings{"house init", "shepherd on"}));
    EXPECT_EQ(g.events, (GameWorld::Strings{"start", "load"}));
}

TEST(GameManagerTest, AControllerDestroyedDuringTheFadeLeavesTheLoadUndone) {
    GameWorld g;
    g.Launch();
    // Three frames in, the first fade is still running and the load's work has not begun.
    g.w.Step(3);
    g.w.scene().Destroy(&g.gm->gameObject());
    // Longer than both fades together, so a load that outlived its controller would have shown
    // itself.
    g.w.Advance(1.0);
    EXPECT_TRUE(g.journal.lines.empty());
    EXPECT_EQ(g.events, GameWorld::Strings{"start"});
    // If the fade stopped with the controller, its image would keep catching input.
    EXPECT_FALSE(g.fade->raycastTarget) << "the fade itself still ends";
}

TEST(GameManagerTest, WithoutCameraToolsTheLoadRunsAtOnce) {
    Options o;
    o.withCameraTools = false;
    GameWorld g(o);
    g.Launch();
    // With no fade to wait for, the load completes inside the launch and its event comes before
    // the start, the reverse of the usual order. No time is advanced in this test.
    EXPECT_EQ(g.events, (GameWorld::Strings{"load", "start"}));
    EXPECT_EQ(g.herd->count, 3);
    EXPECT_TRUE(g.gm->gameOn());
}

} // namespace
} // namespace meadow
