/*
 * Finds the folder that holds the data files and joins relative paths onto it. root() gathers the
 * candidates and Locate tests them in order, using only its arguments and the file system. The
 * search runs again on each lookup, so a changed variable or a new folder is noticed.
 */
#include "engine/assets/Assets.h"

#include <cstdlib>
#include <string>
#include <system_error>

#include "engine/core/Log.h"

namespace meadow {

namespace fs = std::filesystem;

namespace {
bool IsFolder(const fs::path& p) {
    // With an error code the test does not throw; a path that cannot be examined counts as no
    // folder.
    std::error_code ec;
    return !p.empty() && fs::is_directory(p, ec);
}
} // namespace

std::optional<fs::path> Assets::Locate(const char* overrideDir, const fs::path& executableDir,
                                       const fs::path& builtInDir) {
    if (overrideDir && *overrideDir && IsFolder(overrideDir)) return fs::path(overrideDir);
    if (!executableDir.empty()) {
        if (IsFolder(executableDir / "assets")) return executableDir / "assets";
        // For an executable in /opt/game/bin this tries /opt/game/assets.
        if (IsFolder(executableDir.parent_path() / "assets")) return executableDir.parent_path() / "assets";
    }
    if (IsFolder(builtInDir)) return builtInDir;
    return std::nullopt;
}

fs::path Assets::executableDir() {
    static const fs::path dir = [] {
        std::error_code ec;
        // On Linux this link names the running binary, whatever the working directory is.
        fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        return ec ? fs::path() : exe.parent_path();
    }();
    return dir;
}

fs::path Assets::root() {
    const char* env = std::getenv("MEADOW_ASSETS");
    // Said once per value, not on every file the game looks up.
    static std::string warnedOverride;
    if (env && *env && !IsFolder(env) && warnedOverride != env) {
        warnedOverride = env;
        Log::Diag(std::string("MEADOW_ASSETS=") + env + " is not a folder; looking beside the executable instead");
    }
    if (auto found = Locate(env, executableDir(), MEADOW_ASSET_DIR)) return *found;
    static bool warnedMissing = false;
    if (!warnedMissing) {
        warnedMissing = true;
        Log::Diag("no assets folder found (set MEADOW_ASSETS, or put assets/ beside the executable); using " +
                  std::string(MEADOW_ASSET_DIR));
    }
    // Returned even though it is not a folder, so callers still get a path.
    return MEADOW_ASSET_DIR;
}

// An absolute argument would replace the root, as the path operator does.
fs::path Assets::Path(std::string_view relative) { return root() / fs::path(relative); }

} // namespace meadow
