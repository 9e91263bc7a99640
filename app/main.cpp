// The game's executable: parses the command line, registers the scenes and runs the shell.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/app/AppOptions.h"
#include "engine/app/Application.h"
#include "scenes/SceneCatalog.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = meadow::AppOptions::Parse(args, error);
    if (!options) {
        std::fprintf(stderr, "meadow: %s\n%s", error.c_str(), meadow::AppOptions::Usage().c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(meadow::AppOptions::Usage().c_str(), stdout);
        return 0;
    }
    meadow::RegisterScenes();
    meadow::Application app(*options);
    return app.Run();
}
