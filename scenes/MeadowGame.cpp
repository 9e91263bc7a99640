#include "scenes/MeadowGame.h"

#include <filesystem>

#include "engine/app/AppOptions.h"
#include "engine/app/Application.h"
#include "scenes/MeadowTuning.h"
#include "scenes/SceneCatalog.h"

namespace meadow {

int RunMeadow(std::vector<std::string> args, std::ostream& out, std::ostream& err) {
    // Registered first, so the command line's scene is checked with every other option.
    RegisterScenes();
    std::string error;
    std::filesystem::path tuningPath;
    const bool tuningOption = MeadowTuning::TakeOption(args, tuningPath, error);
    auto options = tuningOption ? AppOptions::Parse(args, error) : std::nullopt;
    if (!options) {
        err << "meadow: " << error << "\n" << AppOptions::Usage(MeadowTuning::OptionUsage());
        return 2;
    }
    if (options->help) {
        out << AppOptions::Usage(MeadowTuning::OptionUsage());
        return 0;
    }
    std::vector<std::string> problems;
    auto tuning = MeadowTuning::Load(tuningPath.empty() ? MeadowTuning::DefaultPath() : tuningPath, problems);
    if (!tuning) {
        for (const std::string& p : problems) err << "meadow: " << p << "\n";
        return 2;
    }
    MeadowTuning::SetCurrent(*tuning);
    Application app(*options);
    return app.Run();
}

} // namespace meadow
