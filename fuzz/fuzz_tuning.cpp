// Any bytes as the tuning file: the reader answers with a tuning or with messages, never a
// crash, and a refused file always says why.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/assets/JsonDocument.h"
#include "engine/core/Log.h"
#include "scenes/tuning/MeadowTuning.h"
#include "src/herd/SheepData.h"

using namespace meadow;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Log::SetDiagSink([](const LogLine&) {});
    Log::SetGameSink([](const LogLine&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto doc = JsonDocument::Parse(text, "meadow.json", error);
    if (!doc) {
        if (error.rfind("meadow.json", 0) != 0) std::abort();
        return 0;
    }
    // Paths a loader might be handed by mistake, on whatever shape the document has.
    for (const char* field : {"", ".", "..", "sheep", "sheep.", "grass.topColor.3", "0", "0.0", "a..b",
                              "levels.999999999", "levels.4294967296"}) {
        (void)doc->Find(field);
        (void)doc->NumberOr(field, 1.0, NumberRange::Positive());
        (void)doc->IntOr(field, 1, NumberRange::Between(-5, 5));
        (void)doc->StringOr(field, "x");
    }

    // The sheep section alone, on a document of its own (a copy would recurse as deep as the
    // input nests, which no loader does).
    auto sheepDoc = JsonDocument::Parse(text, "meadow.json", error);
    if (!sheepDoc) std::abort();
    const auto sheep = SheepData::Read(*sheepDoc);
    if (!sheep && sheepDoc->ok()) std::abort();

    const auto tuning = MeadowTuning::Read(*doc);
    if (tuning.has_value() != doc->ok()) std::abort();
    for (const std::string& line : doc->errors())
        if (line.rfind("meadow.json: ", 0) != 0) std::abort();
    return 0;
}
