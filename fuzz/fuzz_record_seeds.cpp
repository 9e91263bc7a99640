// Writes a few session records into a folder, through the game's own writer: a short finished
// session with every kind of input, a killed one, and one that is only its start.
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/app/SessionRecord.h"

using namespace meadow;
namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const fs::path dir = argv[1];
    std::error_code ec;
    fs::create_directories(dir, ec);
    session::Start start;
    start.seed = 42;
    start.scene = "meadow";
    start.width = 540;
    start.height = 960;
    start.files = {{"tuning", "{\"start\": {\"coins\": 0}}"}};
    start.save = {{"coins", 12}, {"houseLevel", 2}};
    // Returns false when the writer cannot be created, which also skips the records after it in
    // the chain below. The writer lives only inside this call, so a record not finished here
    // simply ends when the writer is destroyed.
    auto record = [&](const char* name, int frames, bool finish) {
        std::string error;
        auto w = session::Writer::Create((dir / name).string(), error);
        if (!w) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return false;
        }
        w->WriteStart(start);
        using K = InputEvent::Kind;
        for (int f = 0; f < frames; ++f) {
            // One touch gesture laid out by frame number: down at 1, moves at 2 to 5, up at 6,
            // then the other kinds at 7. The killed record's 8 frames run from 0 to 7, so it still
            // holds all of them.
            if (f == 1) w->AddInput(InputEvent::PointerDown({270.f, 480.f}).From(InputEvent::Origin::Touch));
            if (f > 1 && f < 6)
                w->AddInput(InputEvent::PointerMove({270.f + f, 480.f - f}).From(InputEvent::Origin::Mouse));
            if (f == 6) w->AddInput(InputEvent::PointerUpInPlace().From(InputEvent::Origin::Window));
            if (f == 7) {
                w->AddInput(InputEvent::Key(KeyCode::A, true));
                w->AddInput(InputEvent{K::GamepadConnected});
                w->AddInput(InputEvent::Button(GamepadButton::South, true));
                w->AddInput(InputEvent::AxisValue(InputEvent::Axis::LeftStick, {0.5f, -0.5f}));
                w->AddInput(InputEvent{K::FocusLost});
                w->AddSize(1080, 1920);
            }
            // Frames 0, 3, 6 and 9 last 0.021 s and the others 1/60 s, so a record carries uneven
            // steps.
            w->EndFrame(f % 3 ? 1.f / 60.f : 0.021f);
        }
        // The count must equal the EndFrame calls above, since a reader compares it with the
        // frames it read.
        if (finish) w->Finish(frames, {{"coins", "12"}, {"landSize", "[18.0,22.0]"}});
        return true;
    };
    const bool ok = record("finished.rec", 10, true) && record("killed.rec", 8, false) && record("start.rec", 0, false);
    return ok ? 0 : 1;
}
