// Any bytes as a session record: reading it never crashes, never reads past what it was
// given, and ends in one of the reader's endings with a message whenever it is damage.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/app/SessionRecord.h"
#include "engine/core/Log.h"

using namespace meadow;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Log::SetDiagSink([](const LogLine&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    auto reader = session::Reader::FromBytes(std::string(reinterpret_cast<const char*>(data), size), "fuzz.rec", error);
    if (!reader) {
        if (error.empty()) std::abort();
        return 0;
    }
    session::Frame frame;
    std::int64_t frames = 0;
    while (reader->Next(frame)) {
        if (frame.deltaTime < 0.f || frame.deltaTime > 60.f) std::abort();
        ++frames;
    }
    if (frames != reader->framesRead()) std::abort();
    using Ending = session::Reader::Ending;
    switch (reader->ending()) {
        case Ending::More:
            std::abort();
        case Ending::Damaged:
            if (reader->error().empty()) std::abort();
            break;
        case Ending::Finished:
            if (reader->recordedFrames() != frames) std::abort();
            break;
        case Ending::Stopped:
            break;
    }
    return 0;
}
