#pragma once
#include <cstdint>
#include <cstdio>
#include <iosfwd>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/input/InputEvent.h"

namespace meadow {

// A session record: everything that decides a run (what it starts from, then each frame's
// step and the input that reached the engine in that frame's input phase), written as the
// run goes so a killed session leaves a record up to its last frame, and the outcome of the
// run report once the session ends. The byte layout is described in docs/ARCHITECTURE.md
// ("Session records").
namespace session {

inline constexpr std::uint32_t kFormatVersion = 1;
// Past these a record is refused without reading further: no session needs more, and a
// damaged length must not make the reader ask for gigabytes.
inline constexpr std::uint32_t kMaxStartBytes = 16u << 20;
inline constexpr std::uint32_t kMaxFrameBytes = 1u << 20;
inline constexpr std::uint32_t kMaxEndBytes = 1u << 20;

// What the run starts from.
struct Start {
    std::uint64_t seed = 0;
    std::string scene;  // the scene's name in the build's registry
    int width = 0;
    int height = 0;
    // The built-in player drove the input; what it did is in the frames like a person's.
    bool autoplay = false;
    // Files that decide the run (the tuning file), by name, with their contents.
    std::vector<std::pair<std::string, std::string>> files;
    // The save's values when the first scene was built, by key.
    std::vector<std::pair<std::string, int>> save;

    const std::string* File(std::string_view name) const;
};

// One thing that reached the engine in a frame's input phase.
struct Entry {
    enum class Type : std::uint8_t { Input, Size };
    Type type = Type::Input;
    InputEvent event;  // Type::Input
    int width = 0;     // Type::Size: the drawable size from here on
    int height = 0;
};

struct Frame {
    float deltaTime = 0.f;  // the unscaled step the frame ran with
    std::vector<Entry> entries;
};

// The run report's outcome: each key that a replay must reproduce (dotted paths into nested
// objects), with its value as compact JSON, in key order.
using Digest = std::vector<std::pair<std::string, std::string>>;

// Leaves out what depends on the machine or the way the run is shown rather than on what
// happened in it: timings, paths, whether it drew and where its save went.
Digest DigestOf(const nlohmann::json& report);
// Empty when both hold the same; else "KEY: recorded V, replayed W" for the first key, in key
// order, that differs or that only one of them has.
std::string FirstDifference(const Digest& recorded, const Digest& replayed);

// Writes one record. Every write goes out to the file before the call returns. A failing
// write (a full disk) stops the recording, says so once, and leaves the session alone.
class Writer {
public:
    // Opens (creates or empties) the file; null with `error` naming it when that fails.
    static std::unique_ptr<Writer> Create(const std::string& path, std::string& error);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void WriteStart(const Start& start);
    void AddInput(const InputEvent& event);
    void AddSize(int width, int height);
    // Writes the frame: its step and what was added since the frame before.
    void EndFrame(float deltaTime);
    void Finish(std::int64_t frames, const Digest& digest);

    bool ok() const { return _file != nullptr; }
    const std::string& path() const { return _path; }
    std::int64_t frames() const { return _frames; }

private:
    Writer() = default;
    void Chunk(char kind, const std::string& payload);

    std::string _path;
    std::FILE* _file = nullptr;
    std::string _frame;    // entries of the frame being gathered
    std::string _chunk;    // reused for each chunk written
    std::string _payload;  // reused for each frame's payload
    std::int64_t _frames = 0;
    std::optional<float> _lastStep;
};

// Reads one record, a chunk at a time (memory stays at the size of one chunk). Nothing
// throws: a fault leaves a message naming the record, the byte and what is wrong.
class Reader {
public:
    // Null with `error` when the file cannot be read or its start is not a good record.
    static std::unique_ptr<Reader> Open(const std::string& path, std::string& error);
    // The same from bytes in memory; `name` stands for the file in messages.
    static std::unique_ptr<Reader> FromBytes(std::string bytes, const std::string& name, std::string& error);
    ~Reader();

    const Start& start() const { return _start; }

    // How the frames end, known once the frame before the end has been read.
    enum class Ending {
        More,      // frames follow
        Finished,  // the session ended and left its report digest
        Stopped,   // the record stops after a whole frame without an end: a killed session
        Damaged,   // cut inside a chunk, or bytes that are not a record: see error()
    };
    // Reads the next frame; false when none follows (see ending()).
    bool Next(Frame& frame);
    Ending ending() const { return _ending; }
    const std::string& error() const { return _error; }
    std::int64_t framesRead() const { return _framesRead; }
    // Set when ending() is Finished.
    const Digest& digest() const { return _digest; }
    std::int64_t recordedFrames() const { return _recordedFrames; }

private:
    Reader() = default;
    bool OpenStream(std::string& error);
    // Reads the next chunk into _kind / _payload; false at the end of the bytes or a fault.
    bool ReadChunk(bool& cleanEnd);
    void LookAhead();
    bool Fail(std::uint64_t at, const std::string& what);

    std::string _name;
    std::unique_ptr<std::istream> _in;
    std::uint64_t _offset = 0;  // bytes consumed
    char _kind = 0;
    std::uint64_t _chunkAt = 0;
    std::string _payload;
    bool _havePending = false;  // _payload holds a frame not yet handed out
    Start _start;
    Ending _ending = Ending::More;
    std::string _error;
    std::int64_t _framesRead = 0;
    std::optional<float> _lastStep;
    Digest _digest;
    std::int64_t _recordedFrames = -1;
};

}  // namespace session
}  // namespace meadow
