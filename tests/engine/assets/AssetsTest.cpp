/*
 * Checks how the assets folder is found. Locate is tried first as a plain function of the
 * variable, the executable's folder and the build-time folder, against a tree of real folders. The
 * second test goes through Path and root, which use the environment and the executable of the
 * running process. ScopedAssetsVariable changes that environment for a scope, so the guards must
 * not overlap in a way that saves another guard's value.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "tests/support/TempFolder.h"

namespace meadow {
namespace {

namespace fs = std::filesystem;

// Sets MEADOW_ASSETS for one test and puts the previous value back.
class ScopedAssetsVariable {
public:
    explicit ScopedAssetsVariable(const std::string& value) {
        // The old value is copied into a string, since the setenv that follows may invalidate the
        // pointer from getenv.
        if (const char* old = std::getenv("MEADOW_ASSETS")) _old = old;
        setenv("MEADOW_ASSETS", value.c_str(), 1);
    }
    ~ScopedAssetsVariable() {
        // The optional keeps a variable that was unset apart from one that was set to an empty
        // text.
        if (_old)
            setenv("MEADOW_ASSETS", _old->c_str(), 1);
        else
            unsetenv("MEADOW_ASSETS");
    }

private:
    std::optional<std::string> _old;
};

TEST(AssetsTest, TheVariableWinsThenBesideTheExecutableThenTheBuildTimeFolder) {
    // Folders that exist: a copied build (game/bin/meadow with game/assets), an install with
    // the data beside the executable, the source tree, and an override.
    test::TempFolder t;
    const fs::path copiedBin = t.Folder("copied/bin");
    const fs::path copiedAssets = t.Folder("copied/assets");
    const fs::path flat = t.Folder("flat");
    const fs::path flatAssets = t.Folder("flat/assets");
    const fs::path bare = t.Folder("bare/bin");
    const fs::path source = t.Folder("source/assets");
    const fs::path custom = t.Folder("custom");
    // These paths are held in named strings because the cases below store bare pointers to their
    // characters.
    const std::string notAFolder = t.Write("file.txt", "x").string();
    const std::string nowhere = (t.path() / "nowhere").string();
    // Never created, so the last case has no folder left to fall back on.
    const fs::path noSource = t.path() / "gone/assets";

    struct Case {
        const char* what;
        const char* env;
        fs::path exeDir;
        fs::path builtIn;
        std::optional<fs::path> expected;
    };
    const Case cases[] = {
        {"the variable overrides both", custom.c_str(), flat, source, custom},
        {"an empty variable counts as unset", "", flat, source, flatAssets},
        {"a variable naming a file is passed over", notAFolder.c_str(), flat, source, flatAssets},
        {"a variable naming nothing is passed over", nowhere.c_str(), copiedBin, source, copiedAssets},
        {"assets beside the executable", nullptr, flat, source, flatAssets},
        {"assets one level above the executable", nullptr, copiedBin, source, copiedAssets},
        {"no copy: the build-time folder", nullptr, bare, source, source},
        {"executable unknown: the build-time folder", nullptr, fs::path(), source, source},
        {"nothing anywhere", nowhere.c_str(), bare, noSource, std::nullopt},
    };
    // A null env stands for an unset variable. The order is visible in the cases with flat: custom
    // wins while it is a folder, and once the variable is unusable flat/assets comes before
    // source.
    for (const Case& c : cases) EXPECT_EQ(Assets::Locate(c.env, c.exeDir, c.builtIn), c.expected) << c.what;
}

TEST(AssetsTest, ARunFindsTheShadersAndHonoursTheVariable) {
    // The build links an assets folder beside the test executables' folder.
    EXPECT_TRUE(fs::exists(Assets::Path("shaders/Lit.glsl"))) << Assets::root();
    // A variable set by whoever runs the tests decides the root, so the place beside the
    // executable is checked only without one.
    if (!std::getenv("MEADOW_ASSETS")) {
        EXPECT_EQ(Assets::root(), Assets::executableDir().parent_path() / "assets");
    }

    test::TempFolder t;
    {
        // The inner scope restores the variable before the second guard saves it. The lookup also
        // shows that a change is picked up at once, although a root was already found above.
        ScopedAssetsVariable v(t.path().string());
        EXPECT_EQ(Assets::Path("tuning/meadow.json"), t.path() / "tuning/meadow.json");
    }
    const std::string bad = (t.path() / "missing").string();
    ScopedAssetsVariable v(bad);
    // The capture starts before the first lookup with the bad folder, because the warning is given
    // only then.
    LogCapture log;
    EXPECT_TRUE(fs::exists(Assets::Path("shaders/Lit.glsl")));
    EXPECT_TRUE(fs::exists(Assets::Path("shaders/Unlit.glsl")));
    ASSERT_EQ(log.diag().size(), 1u) << "said once, not on every lookup";
    EXPECT_NE(log.diag()[0].text.find("MEADOW_ASSETS=" + bad), std::string::npos) << log.diag()[0].text;
}

} // namespace
} // namespace meadow
