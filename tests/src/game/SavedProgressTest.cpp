/*
 * Plays a first run in a child process and a second in this one, both on the same save file, to
 * show that progress reaches the file without an orderly shutdown. The child reports through its
 * exit code, and the parent waits for it before opening the file.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/app/Services.h"
#include "engine/save/SaveStore.h"
#include "engine/ui/Text.h"
#include "src/game/NumberDisplay.h"
#include "src/game/UpgradeableObject.h"
#include "tests/src/game/GameTestKit.h"
#include "tests/support/TestWorld.h"

namespace meadow {
namespace {

namespace fs = std::filesystem;

// The first upgrade costs 100 and the one after it 100 + 50 = 150. The label may be null, as in
// the child.
UpgradeableObject* MakeHouseUpgrade(test::TestWorld& w, NumberDisplay* coins, Text* levelLabel) {
    return w.Create("house")->AddComponent<UpgradeableObject>([&](UpgradeableObject& u) {
        u._minUpgradeCost = 100;
        u._upgradeCostFactor = 50;
        u._cashSource = coins;
        u._levelTxt = levelLabel;
        u._saveName = "house_level";
    });
}

// The first run happens in a child process that ends without any shutdown, as a killed game
// would; the second run opens the same file in this process.
TEST(SavedProgressTest, CountersAndLevelsSurviveAProcessRestart) {
    std::string pattern = (fs::temp_directory_path() / "meadow-progress-XXXXXX").string();
    // mkdtemp replaces the X's in place, so the path is copied only after this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    const std::string file = (dir / "save.db").string();

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        test::TestWorld w;
        std::unique_ptr<SaveStore> store = SaveStore::Open(file);
        // Set before the counter is made, because a counter loads from the current store at
        // creation.
        Services::SetSave(store.get());
        NumberDisplay* coins = test::MakeCounter(w, "coins", 500);
        UpgradeableObject* house = MakeHouseUpgrade(w, coins, nullptr);
        house->TryUpgrade();  // 500 - 100
        coins->Add(-50);
        int code = 0;
        if (!store->persistent())
            code = 3;
        else if (coins->value() != 350)
            code = 4;
        else if (house->level() != 1)
            code = 5;
        // Skips destructors and exit handlers, so no closing step can write what the calls above
        // did not.
        std::_Exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the first run did not reach its saved state (3: no file, 4: coins, 5: level)";

    {
        test::TestWorld w;
        std::unique_ptr<SaveStore> store = SaveStore::Open(file);
        Services::SetSave(store.get());
        NumberDisplay* coins = test::MakeCounter(w, "coins", 500);
        Text* label = w.Create("label")->AddComponent<Text>();
        UpgradeableObject* house = MakeHouseUpgrade(w, coins, label);
        EXPECT_EQ(coins->value(), 350);
        EXPECT_EQ(test::Shown(coins), "350");
        EXPECT_EQ(house->level(), 1);
        EXPECT_EQ(house->currentUpgradeCost(), 150);
        EXPECT_EQ(label->text, "LEVEL 2");
        // The file store is destroyed before the world at the end of this block, so the service
        // must stop pointing to it first.
        Services::SetSave(&w.saves());
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}

} // namespace
} // namespace meadow
