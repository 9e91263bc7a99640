#include "scenes/MeadowGame.h"

#include <filesystem>

#include "engine/app/AppOptions.h"
#include "engine/app/Application.h"
#include "scenes/MeadowScene.h"
#include "scenes/MeadowTuning.h"
#include "scenes/SceneCatalog.h"

namespace meadow {

namespace {
const char* const kFpsUsage = "  --fps                 show the frame rate in the top-left corner\n";
}  // namespace

int RunMeadow(std::vector<std::string> args, std::ostream& out, std::ostream& err) {
    std::string error;
    // The frame-rate overlay is the game's own option; the shell never sees it.
    bool fps = false;
    for (auto it = args.begin(); it != args.end();) {
        if (*it == "--fps") {
            fps = true;
            it = args.erase(it);
        } else {
            ++it;
        }
    }
    std::filesystem::path tuningPath;
    const bool tuningOption = MeadowTuning::TakeOption(args, tuningPath, error);
    auto options = tuningOption ? AppOptions::Parse(args, error) : std::nullopt;
    if (!options) {
        err << "meadow: " << error << "\n" << AppOptions::Usage() << MeadowTuning::OptionUsage() << kFpsUsage;
        return 2;
    }
    if (options->help) {
        out << AppOptions::Usage() << MeadowTuning::OptionUsage() << kFpsUsage;
        return 0;
    }
    std::vector<std::string> problems;
    auto tuning = MeadowTuning::Load(tuningPath.empty() ? MeadowTuning::DefaultPath() : tuningPath, problems);
    if (!tuning) {
        for (const std::string& p : problems) err << "meadow: " << p << "\n";
        return 2;
    }
    MeadowTuning::SetCurrent(*tuning);
    SetMeadowFrameRateOverlay(fps);
    RegisterScenes();
    Application app(*options);
    return app.Run();
}

} // namespace meadow
