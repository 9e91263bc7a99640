/*
 * Writes a played session to a compact binary record, reads it back frame by frame, and compares
 * the reports of two runs. A record is the magic bytes, a format version, then checksummed chunks:
 * a start, the frames, and an end if the run was finished. The writer expects Create, WriteStart,
 * then AddInput or AddSize before each EndFrame, and Finish last. The reader keeps one chunk
 * ahead, so when Next returns a frame it is already known whether another follows. Each Put
 * function has a Cursor method that undoes it, and the two must change together.
 */
#include "engine/core/BitCast.h"
#include "engine/app/SessionRecord.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Log.h"

namespace meadow::session {

namespace {

// The record's first eight bytes. The high first byte and the line ends catch a transfer that
// treated the file as text.
constexpr std::array<unsigned char, 8> kMagic = {0x89, 'M', 'E', 'A', 'D', 'O', 'W', '\n'};
// The kind bytes are part of the file format, and ReadChunk picks a size limit by them.
constexpr char kStartChunk = 'S';
constexpr char kFrameChunk = 'F';
constexpr char kEndChunk = 'E';
// A frame's first byte: bit 0 set when its step follows (else it repeats the last frame's).
constexpr unsigned char kFrameHasStep = 1;
// Longest frame step in seconds that Next accepts.
constexpr float kMaxStep = 60.f;
// As large as --size allows: a record cannot make a replay ask for a larger surface.
constexpr int kMaxSide = 8192;
constexpr std::size_t kMaxNameLength = 256;

// Entry codes inside a frame.
enum Code : unsigned char {
    // These numbers are stored in records. Renumbering one without a new kFormatVersion would make
    // existing records replay as different input.
    kPointerDown = 1,
    kPointerUp = 2,
    kPointerUpInPlace = 3,
    kPointerMove = 4,
    kKeyDown = 5,
    kKeyUp = 6,
    kPadDown = 7,
    kPadUp = 8,
    kPadAxis = 9,
    kPadConnected = 10,
    kPadDisconnected = 11,
    kFocusGained = 12,
    kFocusLost = 13,
    kSize = 14,
};
// Highest origin byte ReadEntry accepts; this holds only while Window is the last enumerator of
// Origin.
constexpr unsigned char kLastOrigin = static_cast<unsigned char>(InputEvent::Origin::Window);

// Standard reflected CRC-32, one table lookup per byte. Passing an earlier result as crc continues
// it: the inversion on entry undoes the one on return, so summing a chunk's head and then its
// payload equals one pass over both. ReadChunk relies on that.
std::uint32_t Crc32(const char* data, std::size_t size, std::uint32_t crc = 0) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ static_cast<unsigned char>(data[i])) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// --- Writing -----------------------------------------------------------------------------

void PutVarint(std::string& out, std::uint64_t v) {
    // Seven bits per byte, lowest first, with the high bit set while more follow. 300 becomes 0xAC
    // 0x02: its low seven bits are 0x2C, marked with 0x80, and 300 >> 7 leaves 2. Zero still takes
    // one byte.
    while (v >= 0x80) {
        out.push_back(static_cast<char>((v & 0x7F) | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}
void PutSigned(std::string& out, std::int64_t v) {
    // Zigzag: the sign moves to bit 0 so that small negative numbers stay short. 0, -1, 1, -2
    // become 0, 1, 2, 3; a plain cast of -1 would take ten bytes.
    PutVarint(out, (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63));
}
void PutU32(std::string& out, std::uint32_t v) {
    // Lowest byte first, built by shifts, so the file does not depend on the machine's byte order.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutFloat(std::string& out, float f) { PutU32(out, BitCast<std::uint32_t>(f)); }
void PutString(std::string& out, std::string_view s) {
    PutVarint(out, s.size());
    out.append(s);
}

// --- Reading -----------------------------------------------------------------------------

// Reads a chunk's payload; every read checks what is left, so a damaged count or length can
// never read past the payload.
struct Cursor {
    // A reference, not a copy: the payload must outlive the cursor and stay unchanged while it is
    // in use. Reader::_payload is overwritten by the next ReadChunk.
    const std::string& bytes;
    std::size_t at = 0;
    std::string fault;

    // Cannot wrap below zero, because at moves forward only after a check against what is left.
    std::size_t left() const { return bytes.size() - at; }
    bool Fail(const std::string& what) {
        // The first fault is kept, as it lies nearest the cause. Returning false lets a caller
        // write return Fail(...).
        if (fault.empty()) fault = what;
        return false;
    }
    bool Byte(unsigned char& v) {
        if (left() < 1) return Fail("ends inside a value");
        v = static_cast<unsigned char>(bytes[at++]);
        return true;
    }
    bool Varint(std::uint64_t& v) {
        v = 0;
        // At most ten bytes, with shifts 0 to 63.
        for (int shift = 0; shift < 64; shift += 7) {
            unsigned char b = 0;
            if (!Byte(b)) return false;
            v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) {
                // The tenth byte has room for bit 63 alone, so a value above 1 there would lose
                // bits; it is refused rather than cut.
                if (shift == 63 && b > 1) break;
                return true;
            }
        }
        return Fail("holds a number too long for 64 bits");
    }
    bool Signed(std::int64_t& v) {
        std::uint64_t u = 0;
        if (!Varint(u)) return false;
        // Undoes PutSigned: 3 gives 1 ^ -1, which is -2, and 2 gives 1 ^ 0, which is 1.
        v = static_cast<std::int64_t>(u >> 1) ^ -static_cast<std::int64_t>(u & 1);
        return true;
    }
    bool U32(std::uint32_t& v) {
        if (left() < 4) return Fail("ends inside a value");
        v = 0;
        // The cast to unsigned char comes first; otherwise a byte of 0x80 or more could be
        // sign-extended and spill into the higher bits.
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at++])) << (8 * i);
        return true;
    }
    bool Float(float& f, const char* what) {
        std::uint32_t bits = 0;
        if (!U32(bits)) return false;
        f = BitCast<float>(bits);
        // NaN and infinities are refused here, so the range checks that follow compare real
        // numbers.
        if (!std::isfinite(f)) return Fail(std::string(what) + " is not a finite number");
        return true;
    }
    bool String(std::string& s, std::size_t max, const char* what) {
        std::uint64_t n = 0;
        if (!Varint(n)) return false;
        // Both limits are tested before anything is copied, so a huge claimed length allocates
        // nothing. Once n is within left(), the casts to size_t below lose nothing.
        if (n > left()) return Fail(std::string(what) + " is longer than what is left of the chunk");
        if (n > max)
            return Fail(std::string(what) + " is " + std::to_string(n) + " bytes, above the " + std::to_string(max) +
                        " allowed");
        s.assign(bytes, at, static_cast<std::size_t>(n));
        at += static_cast<std::size_t>(n);
        return true;
    }
    // A count of items each taking at least one byte: more than the bytes left is damage.
    bool Count(std::uint64_t& n, const char* what) {
        if (!Varint(n)) return false;
        // Bounds the caller's loop: with 10 bytes left, a count of 11 fails at once instead of
        // item by item.
        if (n > left())
            return Fail(std::string(what) + " count " + std::to_string(n) + " is more than the chunk can hold");
        return true;
    }
    bool Side(int& v, const char* what) {
        std::uint64_t u = 0;
        if (!Varint(u)) return false;
        // Compared as 64-bit unsigned, before the cast to int could turn a large value into one
        // that looks valid.
        if (u < 1 || u > static_cast<std::uint64_t>(kMaxSide))
            return Fail(std::string(what) + " " + std::to_string(u) + " is not between 1 and " +
                        std::to_string(kMaxSide));
        v = static_cast<int>(u);
        return true;
    }
};

// Fields come in exactly the order WriteStart puts them. On failure s may be partly filled and
// c.fault says why, so the caller must drop it.
bool ReadStart(Cursor& c, Start& s) {
    unsigned char flags = 0;
    std::uint64_t n = 0;
    if (!c.Varint(s.seed) || !c.String(s.scene, kMaxNameLength, "the scene name") || !c.Side(s.width, "the width") ||
        !c.Side(s.height, "the height") || !c.Byte(flags))
        return false;
    // Only bit 0 has a meaning. Refusing the others keeps a record with an unknown flag from being
    // replayed as if the flag were absent.
    if (flags > 1) return c.Fail("the start's flags " + std::to_string(flags) + " are not known");
    s.autoplay = flags & 1;
    if (!c.Count(n, "the file")) return false;
    for (std::uint64_t i = 0; i < n; ++i) {
        std::string name, contents;
        if (!c.String(name, kMaxNameLength, "a file name") || !c.String(contents, kMaxStartBytes, "a file's contents"))
            return false;
        s.files.emplace_back(std::move(name), std::move(contents));
    }
    if (!c.Count(n, "the save value")) return false;
    for (std::uint64_t i = 0; i < n; ++i) {
        std::string key;
        std::int64_t v = 0;
        if (!c.String(key, 1024, "a save key") || !c.Signed(v)) return false;
        if (key.empty()) return c.Fail("a save key is empty");
        // Signed reads 64 bits while a save value is an int, so the range is checked before the
        // narrowing cast.
        if (v < INT32_MIN || v > INT32_MAX) return c.Fail("the save value of '" + key + "' is outside 32 bits");
        s.save.emplace_back(std::move(key), static_cast<int>(v));
    }
    // Leftover bytes mean the payload does not have this layout, even though every field could be
    // read.
    if (c.left() != 0) return c.Fail("has " + std::to_string(c.left()) + " byte(s) after its last field");
    return true;
}

bool ReadEntry(Cursor& c, Entry& out) {
    using K = InputEvent::Kind;
    unsigned char code = 0;
    if (!c.Byte(code)) return false;
    // Starts from defaults, since each case below sets only the fields its code carries.
    out = Entry{};
    InputEvent& e = out.event;
    // These helpers fill e and report through the cursor. The pointer cases join them with &&, so
    // reading stops at the first fault.
    auto origin = [&]() {
        unsigned char o = 0;
        if (!c.Byte(o)) return false;
        if (o > kLastOrigin) return c.Fail("an input origin " + std::to_string(o) + " is not known");
        e.origin = static_cast<InputEvent::Origin>(o);
        return true;
    };
    auto position = [&]() {
        return c.Float(e.position.x, "a pointer position") && c.Float(e.position.y, "a pointer position");
    };
    // Checks a one-byte enum value against its count before the caller casts it, so no value
    // outside the enum reaches the game. With a count of 10, 9 passes and 10 fails.
    auto small = [&](unsigned char& v, int count, const char* what) {
        if (!c.Byte(v)) return false;
        if (v >= count) return c.Fail(std::string(what) + " " + std::to_string(v) + " is not known");
        return true;
    };
    unsigned char v = 0;
    switch (code) {
        case kPointerDown:
            e.kind = K::PointerDown;
            return origin() && position();
        case kPointerUp:
            e.kind = K::PointerUp;
            return origin() && position();
        case kPointerMove:
            e.kind = K::PointerMove;
            return origin() && position();
        // A release recorded without coordinates: clearing hasPosition tells it apart from a
        // release at a recorded point.
        case kPointerUpInPlace:
            e.kind = K::PointerUp;
            e.hasPosition = false;
            return origin();
        case kKeyDown:
        case kKeyUp:
            // Key, gamepad and focus entries store no origin byte; the origin follows from the
            // code and is filled in here.
            e.kind = code == kKeyDown ? K::KeyDown : K::KeyUp;
            e.origin = InputEvent::Origin::Keyboard;
            if (!small(v, kKeyCodeCount, "a key code")) return false;
            e.key = static_cast<KeyCode>(v);
            return true;
        case kPadDown:
        case kPadUp:
            e.kind = code == kPadDown ? K::GamepadButtonDown : K::GamepadButtonUp;
            e.origin = InputEvent::Origin::Gamepad;
            if (!small(v, kGamepadButtonCount, "a gamepad button")) return false;
            e.button = static_cast<GamepadButton>(v);
            return true;
        case kPadAxis:
            e.kind = K::GamepadAxis;
            e.origin = InputEvent::Origin::Gamepad;
            if (!small(v, 4, "a gamepad axis")) return false;
            e.axis = static_cast<InputEvent::Axis>(v);
            return c.Float(e.value.x, "a gamepad axis value") && c.Float(e.value.y, "a gamepad axis value");
        case kPadConnected:
        case kPadDisconnected:
            e.kind = code == kPadConnected ? K::GamepadConnected : K::GamepadDisconnected;
            e.origin = InputEvent::Origin::Gamepad;
            return true;
        case kFocusGained:
        case kFocusLost:
            e.kind = code == kFocusGained ? K::FocusGained : K::FocusLost;
            e.origin = InputEvent::Origin::Window;
            return true;
        case kSize:
            out.type = Entry::Type::Size;
            return c.Side(out.width, "a width") && c.Side(out.height, "a height");
        // An entry carries no length of its own, so an unknown one cannot be skipped and the whole
        // frame is refused.
        default:
            return c.Fail("an entry of code " + std::to_string(code) + " is not known");
    }
}

}  // namespace

// Returns the first entry of that name, or null. The pointer leads into files and lasts only until
// that list changes.
const std::string* Start::File(std::string_view name) const {
    for (const auto& [n, contents] : files)
        if (n == name) return &contents;
    return nullptr;
}

// --- Digest ------------------------------------------------------------------------------

namespace {
bool Excluded(const std::string& key) {
    // Timings, paths and the way the run was shown: a replay on another renderer, at another
    // quality or without drawing plays the same game.
    static const char* const kLeftOut[] = {"wallSeconds", "averageFrameMs", "startupMs", "frameMs",  "headless",
                                           "rendering",   "renderer",       "quality",   "drawCalls", "triangles",
                                           "screenshot",  "save",           "savePersistent"};
    for (const char* k : kLeftOut)
        if (key == k) return true;
    return false;
}

// Turns nested objects into dotted keys with their values as JSON text: {"a":{"b":1}} gives "a.b"
// with "1". Arrays are not entered but kept whole as one value, and an empty object leaves no
// entry.
void Flatten(const nlohmann::json& j, const std::string& prefix, Digest& out) {
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            // Names are left out at the top level only; a nested key such as "level.quality" is
            // still compared.
            if (prefix.empty() && Excluded(it.key())) continue;
            Flatten(it.value(), prefix.empty() ? it.key() : prefix + "." + it.key(), out);
        }
        return;
    }
    out.emplace_back(prefix, j.dump());
}
}  // namespace

Digest DigestOf(const nlohmann::json& report) {
    Digest d;
    Flatten(report, "", d);
    // FirstDifference walks both lists in step and needs them sorted by full key. The order of the
    // JSON keys is not enough: "a" comes before "a-b", yet "a.x" sorts after "a-b", because '-' is
    // below '.'.
    std::sort(d.begin(), d.end());
    return d;
}

// Merges two sorted digests and describes the first mismatch; an empty string means they are
// equal. With recorded keys a, c and replayed a, b, c, the second step compares c with b and
// reports b as missing from the record.
std::string FirstDifference(const Digest& recorded, const Digest& replayed) {
    std::size_t a = 0, b = 0;
    while (a < recorded.size() || b < replayed.size()) {
        if (b >= replayed.size() || (a < recorded.size() && recorded[a].first < replayed[b].first))
            return recorded[a].first + ": recorded " + recorded[a].second + ", the replay has none";
        if (a >= recorded.size() || replayed[b].first < recorded[a].first)
            return replayed[b].first + ": the record has none, replayed " + replayed[b].second;
        // Here both keys are equal, so only the value texts are left to compare.
        if (recorded[a].second != replayed[b].second)
            return recorded[a].first + ": recorded " + recorded[a].second + ", replayed " + replayed[b].second;
        ++a;
        ++b;
    }
    return {};
}

// --- Writer ------------------------------------------------------------------------------

std::unique_ptr<Writer> Writer::Create(const std::string& path, std::string& error) {
    // A record replaces only a record: a save or a document named by mistake stays whole.
    {
        std::error_code ec;
        const auto status = std::filesystem::status(path, ec);
        if (std::filesystem::is_directory(status)) {
            error = "option --record: " + path + " is a folder";
            return nullptr;
        }
        if (std::filesystem::is_regular_file(status)) {
            std::ifstream old(path, std::ios::binary);
            char head[kMagic.size()] = {};
            old.read(head, static_cast<std::streamsize>(sizeof head));
            const auto got = static_cast<std::size_t>(old.gcount());
            // An empty file may be overwritten. One of 1 to 7 bytes cannot hold the magic bytes,
            // so it counts as something else and is kept.
            if (got > 0 && (got < kMagic.size() || std::memcmp(head, kMagic.data(), kMagic.size()) != 0)) {
                error = "option --record: " + path + " exists and is not a session record; it is left as it is";
                return nullptr;
            }
        }
    }
    // Mode "wb" empties the file at once, so this must come after the check above, whose stream is
    // closed by now.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = "option --record: cannot write " + path + " (" + std::strerror(errno) + ")";
        return nullptr;
    }
    std::unique_ptr<Writer> w(new Writer());
    w->_path = path;
    // From here the Writer owns the file, and the error return below closes it through the
    // destructor.
    w->_file = f;
    std::string head(reinterpret_cast<const char*>(kMagic.data()), kMagic.size());
    PutVarint(head, kFormatVersion);
    // Flushed at once, so a full disk or similar is reported before play begins.
    if (std::fwrite(head.data(), 1, head.size(), f) != head.size() || std::fflush(f) != 0) {
        error = "option --record: cannot write " + path + " (" + std::strerror(errno) + ")";
        return nullptr;
    }
    return w;
}

Writer::~Writer() {
    // Without Finish no end chunk is written; the reader then reports the record as stopped rather
    // than damaged.
    if (_file) std::fclose(_file);
}

// Layout: kind byte, payload length as a varint, payload, then a CRC over all of these. A frame
// with no input and a repeated step has a one-byte payload and takes 1 + 1 + 1 + 4 = 7 bytes.
void Writer::Chunk(char kind, const std::string& payload) {
    // A null _file means recording has stopped or finished. Callers need not check, as later
    // chunks are dropped here.
    if (!_file) return;
    _chunk.clear();
    _chunk.push_back(kind);
    PutVarint(_chunk, payload.size());
    _chunk.append(payload);
    PutU32(_chunk, Crc32(_chunk.data(), _chunk.size()));
    // One write per chunk, flushed: a session killed at any moment leaves whole chunks behind.
    if (std::fwrite(_chunk.data(), 1, _chunk.size(), _file) != _chunk.size() || std::fflush(_file) != 0) {
        Log::Diag("session record " + _path + ": cannot write (" + std::strerror(errno) +
                  "); recording stopped after " + std::to_string(_frames) + " frame(s)");
        std::fclose(_file);
        // Stopping for good keeps later chunks from landing after a half-written one, where the
        // reader could not find them.
        _file = nullptr;
    }
}

// ReadStart reads these fields in the same order and refuses leftover bytes, so a field added here
// needs its reader and a new kFormatVersion.
void Writer::WriteStart(const Start& s) {
    std::string p;
    PutVarint(p, s.seed);
    PutString(p, s.scene);
    PutVarint(p, static_cast<std::uint64_t>(s.width));
    PutVarint(p, static_cast<std::uint64_t>(s.height));
    p.push_back(s.autoplay ? 1 : 0);
    PutVarint(p, s.files.size());
    for (const auto& [name, contents] : s.files) {
        PutString(p, name);
        PutString(p, contents);
    }
    PutVarint(p, s.save.size());
    for (const auto& [key, value] : s.save) {
        PutString(p, key);
        PutSigned(p, value);
    }
    Chunk(kStartChunk, p);
}

// Appends to _frame only; nothing reaches the file until EndFrame. Entries keep the order of the
// calls, and Next returns them in that order.
void Writer::AddInput(const InputEvent& e) {
    using K = InputEvent::Kind;
    auto pointer = [&](Code code) {
        _frame.push_back(static_cast<char>(code));
        _frame.push_back(static_cast<char>(e.origin));
        // A release in place takes 2 bytes, the other pointer entries 10: code, origin and two
        // 4-byte floats.
        if (code != kPointerUpInPlace) {
            PutFloat(_frame, e.position.x);
            PutFloat(_frame, e.position.y);
        }
    };
    switch (e.kind) {
        case K::PointerDown:
            pointer(kPointerDown);
            break;
        case K::PointerUp:
            pointer(e.hasPosition ? kPointerUp : kPointerUpInPlace);
            break;
        case K::PointerMove:
            pointer(kPointerMove);
            break;
        case K::KeyDown:
        case K::KeyUp:
            _frame.push_back(static_cast<char>(e.kind == K::KeyDown ? kKeyDown : kKeyUp));
            // The enum's number itself is stored, so reordering KeyCode changes what existing
            // records mean. The same goes for buttons and axes below.
            _frame.push_back(static_cast<char>(e.key));
            break;
        case K::GamepadButtonDown:
        case K::GamepadButtonUp:
            _frame.push_back(static_cast<char>(e.kind == K::GamepadButtonDown ? kPadDown : kPadUp));
            _frame.push_back(static_cast<char>(e.button));
            break;
        case K::GamepadAxis:
            _frame.push_back(static_cast<char>(kPadAxis));
            _frame.push_back(static_cast<char>(e.axis));
            PutFloat(_frame, e.value.x);
            PutFloat(_frame, e.value.y);
            break;
        case K::GamepadConnected:
            _frame.push_back(static_cast<char>(kPadConnected));
            break;
        case K::GamepadDisconnected:
            _frame.push_back(static_cast<char>(kPadDisconnected));
            break;
        case K::FocusGained:
            _frame.push_back(static_cast<char>(kFocusGained));
            break;
        case K::FocusLost:
            _frame.push_back(static_cast<char>(kFocusLost));
            break;
    }
}

void Writer::AddSize(int width, int height) {
    _frame.push_back(static_cast<char>(kSize));
    // Clamped to the range Cursor::Side accepts, since one bad size would make the reader refuse
    // the frame: 0 is stored as 1, 10000 as 8192.
    PutVarint(_frame, static_cast<std::uint64_t>(std::clamp(width, 1, kMaxSide)));
    PutVarint(_frame, static_cast<std::uint64_t>(std::clamp(height, 1, kMaxSide)));
}

void Writer::EndFrame(float deltaTime) {
    // Kept between frames, so a frame of play costs no allocation once warm.
    std::string& p = _payload;
    p.clear();
    // Compared as bits, not with ==, so a step is left out only if the replay gets exactly the
    // same float back; 0 and -0 count as different. The first frame has no earlier step and so
    // always stores its own, which Next requires.
    const bool sameStep =
        _lastStep && BitCast<std::uint32_t>(*_lastStep) == BitCast<std::uint32_t>(deltaTime);
    p.push_back(static_cast<char>(sameStep ? 0 : kFrameHasStep));
    if (!sameStep) PutFloat(p, deltaTime);
    _lastStep = deltaTime;
    // No person or bot sends a megabyte of input in one frame; rather than write a chunk no
    // reader accepts, the recording stops there.
    if (_frame.size() + p.size() > kMaxFrameBytes) {
        Log::Diag("session record " + _path + ": frame " + std::to_string(_frames + 1) +
                  " had more input than a record keeps; recording stopped");
        if (_file) std::fclose(_file);
        _file = nullptr;
    }
    p.append(_frame);
    // Cleared even when recording has stopped, so input does not pile up for the rest of the
    // session.
    _frame.clear();
    ++_frames;
    Chunk(kFrameChunk, p);
}

// The frame count must equal the number of frames written, because LookAhead treats any other
// number as damage. The file is closed here, so a second call writes nothing.
void Writer::Finish(std::int64_t frames, const Digest& digest) {
    std::string p;
    PutVarint(p, static_cast<std::uint64_t>(std::max<std::int64_t>(0, frames)));
    PutVarint(p, digest.size());
    for (const auto& [key, value] : digest) {
        PutString(p, key);
        PutString(p, value);
    }
    Chunk(kEndChunk, p);
    if (_file) std::fclose(_file);
    _file = nullptr;
}

// --- Reader ------------------------------------------------------------------------------

std::unique_ptr<Reader> Reader::Open(const std::string& path, std::string& error) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (std::filesystem::is_directory(status)) {
        error = "session record " + path + ": cannot be read (it is a folder)";
        return nullptr;
    }
    // A pipe or a device would block the reader, or feed it for ever.
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        error = "session record " + path + ": cannot be read (not a regular file)";
        return nullptr;
    }
    auto in = std::make_unique<std::ifstream>(path, std::ios::binary);
    // A missing path passes both checks above and is reported here.
    if (!*in) {
        error = "session record " + path + ": cannot be read (" + std::strerror(errno) + ")";
        return nullptr;
    }
    std::unique_ptr<Reader> r(new Reader());
    r->_name = path;
    r->_in = std::move(in);
    if (!r->OpenStream(error)) return nullptr;
    return r;
}

std::unique_ptr<Reader> Reader::FromBytes(std::string bytes, const std::string& name, std::string& error) {
    std::unique_ptr<Reader> r(new Reader());
    r->_name = name;
    r->_in = std::make_unique<std::istringstream>(std::move(bytes));
    if (!r->OpenStream(error)) return nullptr;
    return r;
}

Reader::~Reader() = default;

// Keeps the first error, marks the record damaged and drops any waiting frame, so Next returns
// false from then on.
bool Reader::Fail(std::uint64_t at, const std::string& what) {
    if (_error.empty()) _error = "session record " + _name + ": byte " + std::to_string(at) + ": " + what;
    _ending = Ending::Damaged;
    _havePending = false;
    return false;
}

bool Reader::OpenStream(std::string& error) {
    char magic[kMagic.size()] = {};
    _in->read(magic, static_cast<std::streamsize>(sizeof magic));
    const auto got = static_cast<std::size_t>(_in->gcount());
    // _offset counts the bytes consumed so far, so that errors can name a position in the file.
    _offset = got;
    if (got < kMagic.size() || std::memcmp(magic, kMagic.data(), kMagic.size()) != 0) {
        error = "session record " + _name + ": not a session record of this game" +
                (got == 0 ? " (the file is empty)" : "");
        return false;
    }
    std::uint64_t version = 0;
    for (int shift = 0;; shift += 7) {
        const int c = _in->get();
        if (c == EOF) {
            error = "session record " + _name + ": cut short before its format version";
            return false;
        }
        ++_offset;
        version |= static_cast<std::uint64_t>(c & 0x7F) << shift;
        if (!(c & 0x80)) break;
        // Five bytes are the most allowed (shifts 0 to 28); a fifth that still asks for more ends
        // the loop before the shift can grow too large.
        if (shift >= 28) {
            error = "session record " + _name + ": its format version is not a number";
            return false;
        }
    }
    // Tested before any chunk is read, since another version may lay them out differently.
    if (version != kFormatVersion) {
        error = "session record " + _name + ": format version " + std::to_string(version) +
                ", but this build of the game reads version " + std::to_string(kFormatVersion) + " only";
        return false;
    }
    bool cleanEnd = false;
    // Three ways to fail: ReadChunk has set _error, the file ended right after the version, or a
    // sound chunk of another kind came first. Only the first has a message already.
    if (!ReadChunk(cleanEnd) || _kind != kStartChunk) {
        if (_error.empty())
            _error = "session record " + _name + ": " +
                     (cleanEnd ? "cut short before its start" : "does not begin with its start");
        error = _error;
        return false;
    }
    Cursor c{_payload};
    if (!ReadStart(c, _start)) {
        error = "session record " + _name + ": byte " + std::to_string(_chunkAt) + ": the start " + c.fault;
        return false;
    }
    // Damage found here does not fail the opening: the start is sound, so the record opens, and
    // the fault is kept in _error and _ending.
    LookAhead();
    return true;
}

// Reads one chunk into _kind and _payload and checks its sum. On false, cleanEnd tells a file that
// stops exactly between chunks from a damaged one, for which Fail has been called.
bool Reader::ReadChunk(bool& cleanEnd) {
    cleanEnd = false;
    _chunkAt = _offset;
    std::string head;
    const int kind = _in->get();
    if (kind == EOF) {
        cleanEnd = true;
        return false;
    }
    // The head is kept byte for byte as read, because the CRC covers the kind and length too.
    head.push_back(static_cast<char>(kind));
    std::uint64_t length = 0;
    for (int shift = 0;; shift += 7) {
        const int c = _in->get();
        if (c == EOF) return Fail(_chunkAt, "cut short inside a chunk's length");
        head.push_back(static_cast<char>(c));
        length |= static_cast<std::uint64_t>(c & 0x7F) << shift;
        if (!(c & 0x80)) break;
        if (shift >= 28) return Fail(_chunkAt, "a chunk's length is not a number");
    }
    _kind = static_cast<char>(kind);
    std::uint32_t limit = 0;
    const char* what = "";
    switch (_kind) {
        case kStartChunk:
            limit = kMaxStartBytes;
            what = "the start";
            break;
        case kFrameChunk:
            limit = kMaxFrameBytes;
            what = "a frame";
            break;
        case kEndChunk:
            limit = kMaxEndBytes;
            what = "the end";
            break;
        default:
            return Fail(_chunkAt,
                        "a chunk of kind " + std::to_string(kind) + " is not known (not a record, or damaged)");
    }
    // Each kind has its own limit, tested before the payload is read, so a damaged length cannot
    // make the reader take in a whole large file.
    if (length > limit)
        return Fail(_chunkAt, std::string(what) + " claims " + std::to_string(length) + " bytes, above the " +
                                  std::to_string(limit) + " a record allows");
    // Read in slices so a length larger than what the file holds costs no more than the file.
    _payload.clear();
    char buffer[64 * 1024];
    std::uint64_t want = length;
    while (want > 0) {
        // A length of 100000 is read as 65536 and then 34464 bytes.
        const auto n = static_cast<std::streamsize>(std::min<std::uint64_t>(want, sizeof buffer));
        _in->read(buffer, n);
        const auto got = _in->gcount();
        _payload.append(buffer, static_cast<std::size_t>(got));
        if (got < n)
            return Fail(_chunkAt, std::string(what) + " is cut short (" + std::to_string(_payload.size()) + " of " +
                                      std::to_string(length) + " bytes)");
        want -= static_cast<std::uint64_t>(got);
    }
    char crcBytes[4];
    _in->read(crcBytes, 4);
    if (_in->gcount() < 4) return Fail(_chunkAt, std::string(what) + " is cut short before its check sum");
    std::uint32_t stored = 0;
    for (int i = 0; i < 4; ++i)
        stored |= static_cast<std::uint32_t>(static_cast<unsigned char>(crcBytes[i])) << (8 * i);
    std::uint32_t crc = Crc32(head.data(), head.size());
    crc = Crc32(_payload.data(), _payload.size(), crc);
    if (crc != stored) return Fail(_chunkAt, std::string(what) + " does not match its check sum (damaged)");
    // Moves on only after the whole chunk has passed, by head, payload and the 4 bytes of the CRC.
    _offset += head.size() + length + 4;
    return true;
}

// Reads the chunk after the current one and settles what comes next: a frame waiting for Next, a
// finished record, a stopped one with no end chunk, or a damaged one.
void Reader::LookAhead() {
    bool cleanEnd = false;
    if (!ReadChunk(cleanEnd)) {
        if (cleanEnd) _ending = Ending::Stopped;
        return;
    }
    if (_kind == kFrameChunk) {
        _havePending = true;
        return;
    }
    if (_kind != kEndChunk) {
        Fail(_chunkAt, "a second start");
        return;
    }
    Cursor c{_payload};
    std::uint64_t frames = 0, n = 0;
    Digest digest;
    bool ok = c.Varint(frames) && c.Count(n, "the report key");
    // The first failed read clears ok and ends the loop, leaving its reason in c.fault.
    for (std::uint64_t i = 0; ok && i < n; ++i) {
        std::string key, value;
        ok = c.String(key, kMaxEndBytes, "a report key") && c.String(value, kMaxEndBytes, "a report value");
        if (ok) digest.emplace_back(std::move(key), std::move(value));
    }
    if (ok && c.left() != 0) ok = c.Fail("has " + std::to_string(c.left()) + " byte(s) after its last field");
    if (!ok) {
        Fail(_chunkAt, "the end " + c.fault);
        return;
    }
    // Catches whole frames lost or repeated, which the per-chunk check sums cannot see.
    if (static_cast<std::int64_t>(frames) != _framesRead) {
        Fail(_chunkAt, "the end counts " + std::to_string(frames) + " frame(s), but " + std::to_string(_framesRead) +
                           " came before it");
        return;
    }
    if (_in->peek() != EOF) {
        Fail(_offset, "bytes follow the end of the record");
        return;
    }
    // Set only after every check, so a damaged end never leaves a partial digest behind.
    _recordedFrames = static_cast<std::int64_t>(frames);
    _digest = std::move(digest);
    _ending = Ending::Finished;
}

// Decodes the waiting chunk into frame and fetches the next one. On false the frame may be partly
// filled and must not be used; _ending and _error tell a normal end from damage.
bool Reader::Next(Frame& frame) {
    if (!_havePending) return false;
    _havePending = false;
    frame.entries.clear();
    Cursor c{_payload};
    unsigned char flags = 0;
    if (!c.Byte(flags)) return Fail(_chunkAt, "a frame is empty");
    if (flags > kFrameHasStep) return Fail(_chunkAt, "a frame's flags " + std::to_string(flags) + " are not known");
    if (flags & kFrameHasStep) {
        float step = 0.f;
        if (!c.Float(step, "a frame's step")) return Fail(_chunkAt, c.fault);
        if (step < 0.f || step > kMaxStep)
            return Fail(_chunkAt, "a frame's step " + std::to_string(step) + " s is not between 0 and 60");
        // Remembered for later frames without a step: after one that stores 0.016, they all get
        // 0.016 until another is stored.
        _lastStep = step;
    } else if (!_lastStep) {
        return Fail(_chunkAt, "the first frame has no step");
    }
    frame.deltaTime = *_lastStep;
    while (c.left() > 0) {
        Entry e;
        if (!ReadEntry(c, e)) return Fail(_chunkAt, "frame " + std::to_string(_framesRead + 1) + ": " + c.fault);
        frame.entries.push_back(e);
    }
    // Must be raised before LookAhead, which compares it with the count in the end chunk.
    // LookAhead in turn must come last, because it overwrites the _payload that the cursor reads
    // and the _chunkAt used in errors.
    ++_framesRead;
    LookAhead();
    return true;
}

}  // namespace meadow::session
