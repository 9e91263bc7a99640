#pragma once
#include <filesystem>
#include <optional>
#include <string_view>

namespace meadow {

// Where the game's data files (shaders, tuning, painted grass, images) are found. The first
// of these that is a folder wins:
//   1. $MEADOW_ASSETS, when set (a value that is not a folder is reported once and skipped);
//   2. an "assets" folder beside the executable, or one level above it (bin/../assets), so an
//      installed or copied build keeps working;
//   3. the source tree's assets folder, fixed when the engine was built.
// Usage: Texture2D::Load(Assets::Path("icons/coin.png")), JsonDocument::Load(Assets::Path(...)).
class Assets {
public:
    static std::filesystem::path root();
    // A file or folder under the root; `relative` uses '/' between folders.
    static std::filesystem::path Path(std::string_view relative);

    // The rule above with its inputs spelled out: the variable's value (null when unset), the
    // executable's folder (empty when unknown) and the build-time folder.
    static std::optional<std::filesystem::path> Locate(const char* overrideDir,
                                                       const std::filesystem::path& executableDir,
                                                       const std::filesystem::path& builtInDir);
    // The folder of the running executable; empty where the system does not say.
    static std::filesystem::path executableDir();
};

} // namespace meadow
