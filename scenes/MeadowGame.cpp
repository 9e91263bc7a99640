/*
 * Turns a command line into an application ready to run, or into a reported refusal. The game's
 * own options are taken out of the arguments first, the engine parses what remains, and the tuning
 * then comes from either a file or the session record being replayed. The tuning is made current
 * before the application exists, because the meadow scene reads it from there when it is built.
 */
#include "scenes/MeadowGame.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "engine/app/AppOptions.h"
#include "engine/app/Application.h"
#include "engine/app/SessionRecord.h"
#include "scenes/meadow/MeadowScene.h"
#include "scenes/tuning/MeadowTuning.h"
#include "scenes/SceneCatalog.h"

namespace meadow {

namespace {
// The name a session record keeps the tuning file under.
constexpr const char* kRecordedTuning = "tuning";
const char* const kFpsUsage = "  --fps                 show the frame rate in the top-left corner\n";
} // namespace

std::unique_ptr<Application> PrepareMeadow(std::vector<std::string> args, std::ostream& out, std::ostream& err,
                                           int& status) {
    // Set to refusal up front, so the early returns below need no status of their own; only help
    // and success change it to 0.
    status = 2;
    // Registered first, so the command line's scene is checked with every other option.
    RegisterScenes();
    std::string error;
    // The frame-rate overlay is the game's own option; the shell never sees it.
    bool fps = false;
    for (auto it = args.begin(); it != args.end();) {
        if (*it == "--fps") {
            fps = true;
            // Erasing yields the next element, so only the other branch advances; repeated flags
            // are all removed.
            it = args.erase(it);
        } else {
            ++it;
        }
    }
    std::filesystem::path tuningPath;
    const bool tuningOption = MeadowTuning::TakeOption(args, tuningPath, error);
    // After a failed TakeOption the parse is skipped, which leaves that error in place for the
    // report.
    auto options = tuningOption ? AppOptions::Parse(args, error) : std::nullopt;
    if (options && !options->replayPath.empty() && !tuningPath.empty()) {
        error = "option --tuning cannot be used with --replay: the record carries the tuning it was played with";
        options.reset();
    }
    if (!options) {
        err << "meadow: " << error << "\n" << AppOptions::Usage(std::string(MeadowTuning::OptionUsage()) + kFpsUsage);
        return nullptr;
    }
    if (options->help) {
        out << AppOptions::Usage(std::string(MeadowTuning::OptionUsage()) + kFpsUsage);
        status = 0;
        return nullptr;
    }
    std::vector<std::string> problems;
    std::optional<MeadowTuning> tuning;
    std::unique_ptr<session::Reader> replay;
    std::string tuningText;
    if (!options->replayPath.empty()) {
        replay = session::Reader::Open(options->replayPath, error);
        if (!replay) {
            err << "meadow: " << error << "\n";
            return nullptr;
        }
        const std::string* text = replay->start().File(kRecordedTuning);
        if (!text) {
            err << "meadow: session record " << options->replayPath << ": it carries no tuning file\n";
            return nullptr;
        }
        // The name given here is what messages about the recorded text use in place of a file
        // path.
        tuning = MeadowTuning::FromText(*text, options->replayPath + " (its tuning file)", problems);
    } else {
        const std::filesystem::path file = tuningPath.empty() ? MeadowTuning::DefaultPath() : tuningPath;
        tuning = MeadowTuning::Load(file, problems);
        // The record keeps the very text the tuning was read from; Load has checked the file.
        if (tuning && !options->recordPath.empty()) {
            std::ifstream in(file, std::ios::binary);
            tuningText.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            // A file that cannot be opened sets the fail bit without reaching the end, and is
            // reported here.
            if (!in.eof() && in.fail()) problems.push_back(file.string() + ": cannot be read again for the record");
        }
    }
    // Both tests are needed: the tuning may have loaded well while the second reading for the
    // record failed.
    if (!tuning || !problems.empty()) {
        for (const std::string& p : problems) err << "meadow: " << p << "\n";
        return nullptr;
    }
    MeadowTuning::SetCurrent(*tuning);
    SetMeadowFrameRateOverlay(fps);
    auto app = std::make_unique<Application>(*options);
    if (replay) app->SetReplay(std::move(replay));
    if (!options->recordPath.empty()) app->AddRecordedFile(kRecordedTuning, std::move(tuningText));
    status = 0;
    return app;
}

int RunMeadow(std::vector<std::string> args, std::ostream& out, std::ostream& err) {
    int status = 0;
    std::unique_ptr<Application> app = PrepareMeadow(std::move(args), out, err, status);
    // Without an application the status tells help (0) from refusal (2); otherwise the run's own
    // result is returned.
    return app ? app->Run() : status;
}

} // namespace meadow
