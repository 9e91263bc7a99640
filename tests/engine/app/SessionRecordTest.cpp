// Session records written and read back through files: every kind of entry survives the trip,
// and a record that is cut, damaged, of another version or not a record at all is told apart
// from a good one without the reader going past what it holds.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/app/SessionRecord.h"
#include "tests/support/FileBytes.h"

namespace meadow {
namespace {

using session::Entry;
using session::Reader;
using session::Writer;
using Ending = Reader::Ending;

// A private folder that lasts as long as one test. Each test declares it before its writers and
// readers, so it is destroyed after them and the files are removed once nothing uses them.
struct TempFolder {
    std::filesystem::path path;
    TempFolder() {
        // mkdtemp replaces the six X characters in place, so the template has to be a writable
        // array and not a pointer to a literal.
        char tmpl[] = "/tmp/meadow-record-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempFolder() {
        // The error_code form keeps remove_all from throwing on a failed removal, which matters
        // because an exception leaving a destructor ends the whole test program.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string File(const char* name) const { return (path / name).string(); }
};

// The start that WriteSample writes and the read-back test compares field by field. Its values sit
// at the edges of what has to survive: a seed that needs all 64 bits, a file text with quotes and
// a newline, an empty file, a negative number and both ends of the int range.
session::Start SampleStart() {
    session::Start s;
    s.seed = 0xFEEDFACECAFEBEEFull;
    s.scene = "meadow";
    s.width = 540;
    s.height = 960;
    s.autoplay = true;
    s.files = {{"tuning", "{\"grass\": {\"gap\": 0.4}}\n"}, {"empty", ""}};
    // The smallest int is written as a subtraction because 2147483648 does not fit an int, so
    // negating that literal would give a value of a wider type.
    s.save = {{"Coins", 120}, {"Level", -3}, {"Max", 2147483647}, {"Min", -2147483647 - 1}};
    return s;
}

// Takes the event by value, so the temporaries in EveryKind can be given their origin inside the
// initializer list.
InputEvent From(InputEvent e, InputEvent::Origin o) { return e.From(o); }

// One of each kind of entry, with the origins a platform gives them.
std::vector<InputEvent> EveryKind() {
    using O = InputEvent::Origin;
    using K = InputEvent::Kind;
    // The order counts: the read-back test compares entry i with event i of this list. There are
    // 14 events, with pointer positions that include one left of the window and one far beyond it.
    return {
        From(InputEvent::PointerDown({10.5f, 20.25f}), O::Mouse),
        From(InputEvent::PointerMove({-1.f, 1e6f}), O::Touch),
        From(InputEvent::PointerUp({3.f, 4.f}), O::Script),
        From(InputEvent::PointerUpInPlace(), O::Window),
        From(InputEvent::Key(KeyCode::Space, true), O::Keyboard),
        From(InputEvent::Key(KeyCode::KeypadPeriod, false), O::Keyboard),
        From(InputEvent::Button(GamepadButton::DpadRight, true), O::Gamepad),
        From(InputEvent::Button(GamepadButton::South, false), O::Gamepad),
        From(InputEvent::AxisValue(InputEvent::Axis::RightStick, {-0.5f, 0.75f}), O::Gamepad),
        From(InputEvent::AxisValue(InputEvent::Axis::LeftTrigger, {1.f, 0.f}), O::Gamepad),
        From(InputEvent{K::GamepadConnected}, O::Gamepad),
        From(InputEvent{K::GamepadDisconnected}, O::Gamepad),
        From(InputEvent{K::FocusLost}, O::Window),
        From(InputEvent{K::FocusGained}, O::Window),
    };
}

// Compares the fields that carry meaning for the event's kind, so a member that the kind does not
// use may differ without failing. Focus and connection events are compared by kind, origin and
// hasPosition alone. Floats are compared exactly, because a record has to return the value it was
// given and not one close to it. The index only labels failures.
void ExpectSameEvent(const InputEvent& a, const InputEvent& b, std::size_t i) {
    SCOPED_TRACE("entry " + std::to_string(i));
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.origin, b.origin);
    EXPECT_EQ(a.hasPosition, b.hasPosition);
    using K = InputEvent::Kind;
    // The kind of the first event, the one that was sent, chooses which fields are compared. A
    // pointer event without a position has no coordinates worth comparing.
    if ((a.kind == K::PointerDown || a.kind == K::PointerUp || a.kind == K::PointerMove) && a.hasPosition) {
        EXPECT_EQ(a.position.x, b.position.x);
        EXPECT_EQ(a.position.y, b.position.y);
    }
    if (a.kind == K::KeyDown || a.kind == K::KeyUp) {
        EXPECT_EQ(a.key, b.key);
    }
    if (a.kind == K::GamepadButtonDown || a.kind == K::GamepadButtonUp) {
        EXPECT_EQ(a.button, b.button);
    }
    if (a.kind == K::GamepadAxis) {
        EXPECT_EQ(a.axis, b.axis);
        EXPECT_EQ(a.value.x, b.value.x);
        EXPECT_EQ(a.value.y, b.value.y);
    }
}

// Frame steps: a window's uneven ones, repeats (written once) and a zero step.
const float kSteps[] = {1.f / 60.f, 1.f / 60.f, 0.0213f, 0.f, 0.0213f, 1.f / 3.f};

// Writes SampleStart, then frames with kSteps; frame 1 holds every kind of entry and a resize.
std::string WriteSample(const std::string& path, bool finish) {
    std::string error;
    auto w = Writer::Create(path, error);
    EXPECT_TRUE(w) << error;
    if (!w) return {};
    w->WriteStart(SampleStart());
    for (std::size_t f = 0; f < std::size(kSteps); ++f) {
        // Entries are added before the EndFrame that closes their frame. Called after it, they
        // would land in the next frame, and the read-back test would find frame 1 empty.
        if (f == 1) {
            for (const InputEvent& e : EveryKind()) w->AddInput(e);
            w->AddSize(1080, 1920);
        }
        w->EndFrame(kSteps[f]);
    }
    // Without this call the file looks like the record of a session that was killed: whole frames,
    // but no closing frame count and no digest. The tests pass false to get exactly that.
    if (finish) w->Finish(static_cast<std::int64_t>(std::size(kSteps)), {{"coins", "120"}, {"land.0", "18.0"}});
    // When finish is false the first half is true and nothing is checked. When it is true, ok()
    // must already be false at this point, before the writer is destroyed.
    EXPECT_TRUE(!finish || !w->ok()) << "finishing closes the file";
    // The writer is destroyed before the file is read, so the returned bytes are the final ones.
    // Tests that cut or alter a record start from this string.
    w.reset();
    return test::ReadFile(path);
}

// What one pass over a reader gave: the whole frames in order, then why reading stopped and the
// message that goes with it.
struct ReadBack {
    std::vector<session::Frame> frames;
    Ending ending = Ending::More;
    std::string error;
};

// Drains the reader. One Frame is reused for each Next call and copied into the list, so an entry
// left over from the frame before would show up in the tests as a frame that should be empty and
// is not.
ReadBack ReadAll(Reader& r) {
    ReadBack out;
    session::Frame f;
    while (r.Next(f)) out.frames.push_back(f);
    // The ending is taken only after Next has returned false. Before that the reader has not yet
    // reached the point that tells a finished record from a stopped or damaged one.
    out.ending = r.ending();
    out.error = r.error();
    return out;
}

// A full round trip through a file: the start is checked first, then the frames, then the closing
// count and digest. The fatal checks guard what follows them, such as indexing frame 1 or
// dereferencing the reader.
TEST(SessionRecordTest, EverythingWrittenReadsBackAsItWasWritten) {
    TempFolder dir;
    WriteSample(dir.File("a.rec"), true);
    std::string error;
    auto r = Reader::Open(dir.File("a.rec"), error);
    ASSERT_TRUE(r) << error;

    const session::Start want = SampleStart();
    EXPECT_EQ(r->start().seed, want.seed);
    EXPECT_EQ(r->start().scene, want.scene);
    EXPECT_EQ(r->start().width, want.width);
    EXPECT_EQ(r->start().height, want.height);
    EXPECT_EQ(r->start().autoplay, want.autoplay);
    EXPECT_EQ(r->start().files, want.files);
    EXPECT_EQ(r->start().save, want.save);
    // Looking up a recorded file gives a pointer, and null for a name that was not recorded, so
    // callers can tell a missing file from an empty one.
    ASSERT_NE(r->start().File("tuning"), nullptr);
    EXPECT_EQ(r->start().File("nothing"), nullptr);

    const ReadBack got = ReadAll(*r);
    EXPECT_EQ(got.ending, Ending::Finished) << got.error;
    ASSERT_EQ(got.frames.size(), std::size(kSteps));
    for (std::size_t f = 0; f < got.frames.size(); ++f) {
        // The comparison is exact. A step equal to the one before it is written only once, so
        // frames 0 and 1 also show that a repeated step is filled in on reading.
        EXPECT_EQ(got.frames[f].deltaTime, kSteps[f]) << "frame " << f;
        if (f != 1) {
            EXPECT_TRUE(got.frames[f].entries.empty()) << "frame " << f;
        }
    }
    const auto& entries = got.frames[1].entries;
    const std::vector<InputEvent> sent = EveryKind();
    // The 14 events and the resize make 15 entries. The fatal check keeps the loop below from
    // indexing past the end when some are lost.
    ASSERT_EQ(entries.size(), sent.size() + 1);
    for (std::size_t i = 0; i < sent.size(); ++i) {
        ASSERT_EQ(entries[i].type, Entry::Type::Input);
        ExpectSameEvent(sent[i], entries[i].event, i);
    }
    EXPECT_EQ(entries.back().type, Entry::Type::Size);
    EXPECT_EQ(entries.back().width, 1080);
    EXPECT_EQ(entries.back().height, 1920);

    // Finish wrote the count and the digest after the last frame, so they are checked only once
    // ReadAll has gone through to the end.
    EXPECT_EQ(r->recordedFrames(), static_cast<std::int64_t>(std::size(kSteps)));
    const session::Digest digest{{"coins", "120"}, {"land.0", "18.0"}};
    EXPECT_EQ(r->digest(), digest);
}

TEST(SessionRecordTest, AnIdleFrameAtTheSameStepTakesSevenBytes) {
    // Kind, length, flags and check sum: an hour of idle play at 60 frames a second stays
    // near a megabyte and a half.
    TempFolder dir;
    std::string error;
    auto w = Writer::Create(dir.File("idle.rec"), error);
    ASSERT_TRUE(w) << error;
    w->WriteStart(SampleStart());
    w->EndFrame(1.f / 60.f);
    // The size is taken after one frame because that frame brings in a new step, which has to be
    // written out. The frames that follow repeat it. Measuring with the writer still open also
    // requires EndFrame to have put its bytes in the file by the time it returns.
    const auto first = std::filesystem::file_size(dir.File("idle.rec"));
    for (int i = 0; i < 100; ++i) w->EndFrame(1.f / 60.f);
    // 100 frames of 7 bytes make 700. An hour at 60 frames a second is 216000 frames, or 1512000
    // bytes.
    EXPECT_EQ(std::filesystem::file_size(dir.File("idle.rec")) - first, 700u);
}

// A record without its closing part is not damaged: its six frames all come back and the ending is
// Stopped. Only the digest is empty, since Finish never wrote one.
TEST(SessionRecordTest, AKilledSessionsRecordReadsToItsLastFrame) {
    TempFolder dir;
    WriteSample(dir.File("killed.rec"), false);
    std::string error;
    auto r = Reader::Open(dir.File("killed.rec"), error);
    ASSERT_TRUE(r) << error;
    const ReadBack got = ReadAll(*r);
    EXPECT_EQ(got.ending, Ending::Stopped) << got.error;
    EXPECT_EQ(got.frames.size(), std::size(kSteps));
    EXPECT_TRUE(r->digest().empty());
}

// Tries each length from zero bytes to the full record. A cut gives one of three results: refusal
// on opening, a Stopped ending at a chunk boundary, or a Damaged one inside a chunk. Only the
// uncut record may end as Finished.
TEST(SessionRecordTest, ARecordCutAnywhereReadsItsWholeFramesAndNamesTheCut) {
    TempFolder dir;
    const std::string full = WriteSample(dir.File("full.rec"), true);
    // Where each chunk ends, from the reader's own view of the full record: a cut exactly there
    // is a killed session's record, anywhere else it is damage.
    int stoppedWith[std::size(kSteps) + 1] = {};
    {
        std::string error;
        for (std::size_t cut = 0; cut <= full.size(); ++cut) {
            auto r = Reader::FromBytes(full.substr(0, cut), "cut.rec", error);
            // A cut too early to leave a whole start is refused outright. The message still has to
            // carry the name passed in, as there is no path to report.
            if (!r) {
                EXPECT_FALSE(error.empty());
                EXPECT_NE(error.find("cut.rec"), std::string::npos) << error;
                continue;
            }
            const ReadBack got = ReadAll(*r);
            SCOPED_TRACE("cut at byte " + std::to_string(cut) + " of " + std::to_string(full.size()));
            // This check is fatal because the frame count is used below as an index into
            // stoppedWith, which has seven slots for zero to six frames.
            ASSERT_LE(got.frames.size(), std::size(kSteps));
            if (cut == full.size()) {
                EXPECT_EQ(got.ending, Ending::Finished) << got.error;
            } else if (got.ending == Ending::Stopped) {
                // Slot n counts the cuts that left n whole frames and a clean stop. A cut just
                // behind the start falls in slot 0, and one behind the sixth frame but before the
                // closing part falls in slot 6.
                ++stoppedWith[got.frames.size()];
                EXPECT_TRUE(got.error.empty());
            } else {
                EXPECT_EQ(got.ending, Ending::Damaged);
                EXPECT_NE(got.error.find("cut short"), std::string::npos) << got.error;
            }
            // Every frame read is whole: the step of a cut frame is never made up.
            for (std::size_t f = 0; f < got.frames.size(); ++f) EXPECT_EQ(got.frames[f].deltaTime, kSteps[f]);
        }
    }
    // Each count of whole frames, from none to all, was met at exactly one cut.
    for (std::size_t n = 0; n <= std::size(kSteps); ++n) EXPECT_EQ(stoppedWith[n], 1) << n << " frame(s)";
}

// Changes one byte at a time through the whole record, the header and check sums included. A
// refusal on opening and a Damaged ending both count as noticed; a Finished or Stopped ending
// would mean that changed data passes as good.
TEST(SessionRecordTest, AnyChangedByteIsRefusedOrReadAsDamage) {
    TempFolder dir;
    const std::string full = WriteSample(dir.File("full.rec"), true);
    for (std::size_t at = 0; at < full.size(); ++at) {
        std::string bytes = full;
        // Flipping one bit ensures that the byte really differs, whatever it held: 0x41 becomes
        // 0x61 and 0x61 becomes 0x41. Writing a fixed value could leave a byte as it was.
        bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
        std::string error;
        auto r = Reader::FromBytes(bytes, "flipped.rec", error);
        if (!r) continue;
        const ReadBack got = ReadAll(*r);
        EXPECT_EQ(got.ending, Ending::Damaged) << "byte " << at << " changed, yet the record reads whole";
    }
}

// Makes a record whose first chunk is a frame, by leaving out WriteStart. If the writer cannot be
// created the result is empty, and the case that uses it then fails on its message, because empty
// input is reported differently.
std::string FrameOnly(const std::string& path) {
    std::string error;
    auto w = Writer::Create(path, error);
    if (!w) return {};
    w->EndFrame(1.f / 60.f);
    w.reset();
    return test::ReadFile(path);
}

TEST(SessionRecordTest, WhatIsNotAGoodRecordIsRefusedWithItsReason) {
    TempFolder dir;
    const std::string good = WriteSample(dir.File("good.rec"), true);
    // The first eight bytes are the magic and the byte at index 8 is the version. The cases below
    // build on this: magic, a version byte of their own, then either good.substr(9) or a made-up
    // chunk.
    const std::string magic = good.substr(0, 8);
    struct Case {
        const char* what;
        std::string bytes;
        const char* says;
    };
    // Byte strings that contain zeros are given an explicit length, since a plain literal would
    // end at the first zero. The count has to be changed along with the bytes.
    const Case cases[] = {
        {"an empty file", "", "empty"},
        {"another program's file", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "not a session record"},
        {"text", "seed=1\nframes=60\n", "not a session record"},
        {"a newer format", magic + "\x02" + good.substr(9), "format version 2"},
        {"a version that is no number", magic + "\xff\xff\xff\xff\xff\xff", "version"},
        {"the magic only", magic, "cut short"},
        {"a start that claims 4 GiB", magic + "\x01S\xff\xff\xff\xff\x0f", "a record allows"},
        {"a chunk of no known kind", magic + std::string("\x01Z\x00\x00\x00\x00\x00", 7), "not known"},
        {"a frame before the start", FrameOnly(dir.File("frame.rec")), "does not begin with its start"},
    };
    // Each of these has to fail on opening, before a frame is asked for, and the message has to
    // give both the reason and the name of the record.
    for (const Case& c : cases) {
        std::string error;
        auto r = Reader::FromBytes(c.bytes, "bad.rec", error);
        EXPECT_FALSE(r) << c.what;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find("bad.rec"), std::string::npos) << c.what << ": " << error;
    }
    std::string error;
    // A missing file can only be tried through Open, because FromBytes is handed its bytes.
    EXPECT_FALSE(Reader::Open(dir.File("missing.rec"), error));
    EXPECT_NE(error.find("missing.rec"), std::string::npos) << error;
}

// The sample is left unfinished so that the false frame follows directly on the last whole one.
// Opening succeeds because the start is intact; the damage shows only when ReadAll gets there, and
// the six frames before it are kept.
TEST(SessionRecordTest, AFrameThatClaimsMoreThanTheFileHoldsIsDamageNotAnAllocation) {
    TempFolder dir;
    std::string bytes = WriteSample(dir.File("good.rec"), false);
    // The length is stored seven bits to a byte, low bits first, and a set top bit means that more
    // follows: 127 + 127 * 128 + 63 * 16384 = 1048575, the number the message has to quote.
    bytes += std::string("F\xff\xff\x3f", 4);  // a frame of 1 MiB less a byte, then nothing
    std::string error;
    auto r = Reader::FromBytes(bytes, "long.rec", error);
    ASSERT_TRUE(r) << error;
    const ReadBack got = ReadAll(*r);
    EXPECT_EQ(got.ending, Ending::Damaged);
    EXPECT_NE(got.error.find("cut short (0 of 1048575 bytes)"), std::string::npos) << got.error;
    EXPECT_EQ(got.frames.size(), std::size(kSteps));
}

TEST(SessionRecordTest, AWriteThatFailsSaysSoAtOnce) {
    std::string error;
    // On Linux /dev/full can be opened but refuses each write for lack of space. Create itself has
    // to report the failure, before the session has recorded a frame.
    EXPECT_FALSE(Writer::Create("/dev/full", error));
    EXPECT_NE(error.find("/dev/full"), std::string::npos) << error;
    EXPECT_FALSE(Writer::Create("/nonexistent-folder/a.rec", error));
    // For a folder that does not exist the message has to mention --record, the option the player
    // can correct.
    EXPECT_NE(error.find("--record"), std::string::npos) << error;
}

// Guards against a mistyped path wiping out something else. A file with other content and a folder
// are refused; an empty file and an earlier record may be written over.
TEST(SessionRecordTest, ARecordReplacesOnlyARecordOrAnEmptyFile) {
    TempFolder dir;
    const std::string save = dir.File("save.db");
    // The explicit length keeps the bytes behind the embedded zero. The comparison further down
    // has to use the same 26.
    test::WriteFile(save, std::string("SQLite format 3\0 progress", 26));
    test::WriteFile(dir.File("empty.rec"), "");
    WriteSample(dir.File("old.rec"), true);
    std::string error;
    EXPECT_FALSE(Writer::Create(save, error));
    EXPECT_NE(error.find("is not a session record"), std::string::npos) << error;
    // The refusal must come before the file is opened for writing in a way that empties it, so the
    // old content is compared byte for byte.
    EXPECT_EQ(test::ReadFile(save), std::string("SQLite format 3\0 progress", 26));
    EXPECT_FALSE(Writer::Create(dir.path.string(), error));
    EXPECT_NE(error.find("is a folder"), std::string::npos) << error;
    EXPECT_TRUE(Writer::Create(dir.File("empty.rec"), error)) << error;
    EXPECT_TRUE(Writer::Create(dir.File("old.rec"), error)) << error;
}

TEST(SessionRecordTest, AFolderOrADeviceIsNoRecordToRead) {
    TempFolder dir;
    // A device would feed the reader for ever; it is refused before a byte is read.
    for (const std::string& path : {dir.path.string(), std::string("/dev/zero")}) {
        std::string error;
        EXPECT_FALSE(Reader::Open(path, error)) << path;
        EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;
    }
}

// The digest holds what a replay must reproduce. Nested objects are flattened into dotted keys, so
// shorn inside tally becomes tally.shorn, while an array stays one value in its JSON text. Values
// are JSON text too, which is why the scene keeps its quotes. An object that is left out, such as
// frameMs, goes with all its members.
TEST(SessionRecordDigestTest, TimingsPathsAndTheWayARunIsShownAreLeftOut) {
    const auto report = nlohmann::json::parse(R"({
        "coins": 5, "wallSeconds": 3.2, "averageFrameMs": 1.1, "startupMs": 80, "headless": true,
        "rendering": false, "screenshot": "out/a.png", "save": "/tmp/x/save.db", "savePersistent": true,
        "frameMs": {"median": 1, "p95": 2, "max": 3}, "landSize": [18.0, 22.0],
        "tally": {"shorn": 2, "first": null}, "scene": "meadow"})");
    const session::Digest want{{"coins", "5"},
                               {"landSize", "[18.0,22.0]"},
                               {"scene", "\"meadow\""},
                               {"tally.first", "null"},
                               {"tally.shorn", "2"}};
    EXPECT_EQ(session::DigestOf(report), want);
}

// Only the first difference in key order is reported. In the second case coins and wool both
// differ, and the answer is coins. A key found on one side only counts as a difference at its own
// place in that order, so b is named before coins is reached.
TEST(SessionRecordDigestTest, TheFirstDifferenceNamesItsKeyAndBothValues) {
    const session::Digest recorded{{"a", "1"}, {"coins", "120"}, {"wool", "3"}};
    struct Case {
        session::Digest replayed;
        const char* says;  // empty: the same
    };
    const Case cases[] = {
        {{{"a", "1"}, {"coins", "120"}, {"wool", "3"}}, ""},
        {{{"a", "1"}, {"coins", "118"}, {"wool", "4"}}, "coins: recorded 120, replayed 118"},
        {{{"a", "1"}, {"wool", "3"}}, "coins: recorded 120, the replay has none"},
        {{{"a", "1"}, {"b", "0"}, {"coins", "120"}, {"wool", "3"}}, "b: the record has none, replayed 0"},
        {{{"a", "1"}, {"coins", "120"}}, "wool: recorded 3, the replay has none"},
    };
    for (const Case& c : cases) EXPECT_EQ(session::FirstDifference(recorded, c.replayed), c.says);
}

}  // namespace
}  // namespace meadow
