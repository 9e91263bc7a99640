#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/audio/Mixer.h"
#include "engine/audio/WavWriter.h"
#include "tests/support/CountedMalloc.h"
#include "tests/support/FileBytes.h"

namespace meadow {
namespace {

// A clip holding one value throughout: what a voice adds to the mix is then plain to read.
Sound Flat(float value, int samples, const char* name = "flat") {
    return Sound{name, std::vector<float>(samples, value)};
}

Sound Sine(float hz, float seconds, float level = 1.f) {
    Sound s{"sine", std::vector<float>(static_cast<std::size_t>(seconds * Mixer::kSampleRate))};
    for (std::size_t i = 0; i < s.samples.size(); ++i)
        s.samples[i] = level * std::sin(6.2831853f * hz * static_cast<float>(i) / Mixer::kSampleRate);
    return s;
}

struct Out {
    std::vector<float> lr;
    float left(int frame) const { return lr[static_cast<std::size_t>(2 * frame)]; }
    float right(int frame) const { return lr[static_cast<std::size_t>(2 * frame + 1)]; }
    float Peak() const {
        float m = 0.f;
        for (float x : lr) m = std::max(m, std::fabs(x));
        return m;
    }
    // Mean square of both channels over [from, to) frames.
    double Energy(int from, int to) const {
        double e = 0.0;
        for (int f = from; f < to; ++f) e += left(f) * left(f) + right(f) * right(f);
        return to > from ? e / (to - from) : 0.0;
    }
};

Out MixOf(Mixer& m, int frames) {
    Out o;
    o.lr.resize(static_cast<std::size_t>(frames * 2));
    m.Mix(o.lr.data(), frames);
    return o;
}

PlayParams With(float volume, float pan = 0.f, SoundCategory category = SoundCategory::Effects) {
    PlayParams p;
    p.volume = volume;
    p.pan = pan;
    p.category = category;
    return p;
}

// Pan is equal power and a centred voice keeps its level on both sides.
TEST(MixerTest, PanSplitsAVoiceBetweenTheSides) {
    struct Case {
        float pan, left, right;
    };
    const std::vector<Case> cases = {
        {-1.f, 0.2828f, 0.f}, {0.f, 0.2f, 0.2f}, {1.f, 0.f, 0.2828f}, {0.5f, 0.1082f, 0.2613f}};
    const Sound clip = Flat(0.2f, 4800);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pan);
        Mixer m;
        m.Play(clip, With(1.f, c.pan));
        const Out o = MixOf(m, 100);
        EXPECT_NEAR(o.left(50), c.left, 1e-3f);
        EXPECT_NEAR(o.right(50), c.right, 1e-3f);
    }
}

// Pitch is playback rate: twice as high is over in half the time, half as high lasts twice.
TEST(MixerTest, PitchChangesHowLongAClipLasts) {
    const Sound clip = Flat(0.25f, 4800);
    for (float pitch : {0.5f, 1.f, 2.f}) {
        SCOPED_TRACE(pitch);
        Mixer m;
        PlayParams p = With(1.f);
        p.pitch = pitch;
        m.Play(clip, p);
        const Out o = MixOf(m, 12000);
        const int expected = static_cast<int>(4800 / pitch);
        EXPECT_GT(std::fabs(o.left(expected - 5)), 0.2f);
        EXPECT_EQ(o.left(expected + 5), 0.f);
        EXPECT_EQ(m.activeVoices(), 0) << "an ended clip frees its voice";
    }
}

// A full mixer takes the quietest voice for a new one, the oldest of equally quiet ones,
// and music only when nothing else is left.
TEST(MixerTest, AFullMixerStealsTheQuietestThenTheOldest) {
    const Sound longClip = Flat(1.f, 48000, "long");
    const Sound shortClip = Flat(1.f, 1000, "short");
    struct Case {
        const char* what;
        std::vector<std::pair<const Sound*, PlayParams>> first;  // fills the two voices
        float newVolume;
        float expectedAt2000;  // the sum heard once the short clip would have ended
    };
    const std::vector<Case> cases = {
        {"quietest goes", {{&longClip, With(0.3f)}, {&longClip, With(0.05f)}}, 0.2f, 0.5f},
        {"music kept over a louder effect",
         {{&longClip, With(0.05f, 0.f, SoundCategory::Music)}, {&longClip, With(0.3f)}},
         0.2f,
         0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Mixer m(2);
        for (const auto& [clip, params] : c.first) m.Play(*clip, params);
        MixOf(m, 10);
        m.Play(longClip, With(c.newVolume));
        const Out o = MixOf(m, 2100);
        EXPECT_EQ(m.activeVoices(), 2);
        EXPECT_NEAR(o.left(2050), c.expectedAt2000, 1e-3f);
    }
}

// Of equally quiet voices the one started first goes, wherever it sits among the voices.
TEST(MixerTest, OfEquallyQuietVoicesTheOldestIsStolen) {
    const Sound longClip = Flat(0.1f, 48000, "long");
    const Sound shortClip = Flat(0.1f, 1000, "short");
    const Sound loudClip = Flat(0.5f, 48000, "loud");
    Mixer m(3);
    const Mixer::VoiceId first = m.Play(longClip, With(1.f));
    MixOf(m, 10);
    m.Play(shortClip, With(1.f));  // the oldest once `first` is gone
    m.Play(loudClip, With(1.f));
    MixOf(m, 10);
    m.Stop(first);
    m.Play(longClip, With(1.f));  // takes the first voice back, the newest now
    MixOf(m, 10);
    m.Play(longClip, With(2.f));
    const Out o = MixOf(m, 1200);
    // Past the end of the short clip, kept: the newest quiet one, the loud one, the new one.
    EXPECT_NEAR(o.left(1150), 0.1f + 0.5f + 0.2f, 1e-3f);
}

// The same clip started again within the merge window is one louder voice, not two stacked;
// outside the window, or without one, it stacks.
TEST(MixerTest, RestartsWithinAFewFramesMerge) {
    const Sound clip = Flat(0.1f, 48000);
    struct Case {
        const char* what;
        int mergeFrames;
        int gapFrames;
        float secondVolume;
        float expected;
        int voices;
    };
    const std::vector<Case> cases = {
        {"same frame, merged", 2400, 0, 1.f, 0.1f, 1},
        {"within the window, louder one wins", 2400, 1000, 2.f, 0.2f, 1},
        {"after the window, stacked", 2400, 3000, 1.f, 0.2f, 2},
        {"no window, stacked", 0, 0, 1.f, 0.2f, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Mixer m;
        PlayParams p = With(1.f);
        p.mergeFrames = c.mergeFrames;
        m.Play(clip, p);
        if (c.gapFrames > 0) MixOf(m, c.gapFrames);
        p.volume = c.secondVolume;
        m.Play(clip, p);
        const Out o = MixOf(m, 100);
        EXPECT_NEAR(o.left(50), c.expected, 1e-4f);
        EXPECT_EQ(m.activeVoices(), c.voices);
    }
}

// Every voice of a full mixer at full scale, in phase, and then more on top: the limiter
// keeps every sample under its ceiling and the 16-bit output never reaches full scale.
TEST(MixerTest, TheMixNeverClipsAtTheVoiceCap) {
    const Sound loud = Sine(220.f, 1.f, 1.f);
    const Sound flat = Flat(1.f, 48000);
    for (int voices : {8, 32}) {
        SCOPED_TRACE(voices);
        Mixer m(voices);
        for (int i = 0; i < voices + 8; ++i) {
            PlayParams p = With(4.f, i % 2 ? 1.f : -1.f);
            m.Play(i % 3 ? loud : flat, p);
        }
        std::vector<std::int16_t> pcm(48000 * 2);
        m.Mix(pcm.data(), 48000);
        EXPECT_EQ(m.activeVoices(), voices);
        int worst = 0;
        for (std::int16_t s : pcm) worst = std::max(worst, std::abs(static_cast<int>(s)));
        EXPECT_LE(worst, static_cast<int>(Mixer::kCeiling * 32767.f) + 1);
        EXPECT_GT(worst, 20000) << "loud, just not clipped";
    }
}

// After a burst the limiter lets go: a quiet voice alone is heard at its own level again.
TEST(MixerTest, TheLimiterRecoversAfterABurst) {
    Mixer m;
    const Sound burst = Flat(1.f, 2400);
    const Sound quiet = Flat(0.1f, 96000);
    for (int i = 0; i < 10; ++i) m.Play(burst, With(1.f));
    m.Play(quiet, With(1.f));
    const Out o = MixOf(m, 48000);
    EXPECT_LE(o.left(100), Mixer::kCeiling);
    EXPECT_NEAR(o.left(100), Mixer::kCeiling, 1e-3f) << "held at the ceiling, not below it";
    EXPECT_NEAR(o.left(47000), 0.1f, 2e-3f);
}

// Categories have their own volumes; a volume change glides over one short block.
TEST(MixerTest, CategoryVolumesAreIndependent) {
    const Sound clip = Flat(0.2f, 48000);
    Mixer m;
    m.Play(clip, With(1.f, -1.f, SoundCategory::Music));
    m.Play(clip, With(1.f, 1.f, SoundCategory::Effects));
    m.SetCategoryVolume(SoundCategory::Music, 0.f);
    m.SetCategoryVolume(SoundCategory::Effects, 0.5f);
    const Out o = MixOf(m, 1000);
    EXPECT_NEAR(o.left(600), 0.f, 1e-6f) << "music, on the left, is off";
    EXPECT_NEAR(o.right(600), 0.1414f, 1e-3f) << "effects, on the right, at half";
}

// A fade out takes its time and then frees the voice; a fade in rises from nothing.
TEST(MixerTest, FadesRiseAndFallOverTheirTime) {
    const Sound clip = Flat(0.2f, 96000);
    Mixer m;
    PlayParams p = With(1.f);
    p.fadeInSeconds = 0.1f;
    const Mixer::VoiceId id = m.Play(clip, p);
    Out o = MixOf(m, 9600);
    EXPECT_NEAR(o.left(0), 0.f, 1e-3f);
    EXPECT_NEAR(o.left(2400), 0.1f, 5e-3f);
    EXPECT_NEAR(o.left(9000), 0.2f, 1e-3f);
    m.Stop(id, 0.05f);
    o = MixOf(m, 4800);
    EXPECT_NEAR(o.left(1200), 0.1f, 5e-3f);
    EXPECT_EQ(o.left(2500), 0.f);
    EXPECT_EQ(m.activeVoices(), 0);
}

// A loop goes round without a gap and carries on past its end.
TEST(MixerTest, ALoopWrapsAround) {
    const Sound clip = Flat(0.3f, 1000);
    Mixer m;
    PlayParams p = With(1.f);
    p.loop = true;
    m.Play(clip, p);
    const Out o = MixOf(m, 5000);
    for (int f : {999, 1000, 1001, 4999}) EXPECT_NEAR(o.left(f), 0.3f, 1e-4f) << f;
}

// Bad numbers from a caller never reach the mix as noise or NaN.
TEST(MixerTest, NonFiniteParametersAreTamed) {
    const Sound clip = Flat(0.2f, 4800);
    Mixer m;
    PlayParams p;
    p.volume = NAN;
    p.pitch = INFINITY;
    p.pan = NAN;
    m.Play(clip, p);
    m.SetCategoryVolume(SoundCategory::Effects, NAN);
    const Out o = MixOf(m, 200);
    for (float x : o.lr) ASSERT_TRUE(std::isfinite(x));
}

// Once its voices are playing, mixing allocates nothing, so the device's thread never waits
// on the heap.
TEST(MixerTest, MixingAllocatesNothingOnceWarm) {
    if (!test::kCountsMalloc || !test::CountsLibcAndNew()) GTEST_SKIP() << "allocations are not counted in this build";
    const Sound a = Sine(440.f, 2.f, 0.3f);
    const Sound b = Flat(0.1f, 20000);
    Mixer m(8);
    std::vector<std::int16_t> pcm(1024 * 2);
    m.Mix(pcm.data(), 1024);
    const std::uint64_t before = test::ThreadAllocations();
    for (int block = 0; block < 200; ++block) {
        PlayParams p = With(0.5f, block % 2 ? 0.5f : -0.5f);
        p.mergeFrames = block % 3 ? 0 : 2400;
        m.Play(block % 2 ? a : b, p);
        if (block % 7 == 0) m.SetCategoryVolume(SoundCategory::Effects, (block % 14) ? 1.f : 0.5f);
        m.Mix(pcm.data(), 1024);
    }
    EXPECT_EQ(test::ThreadAllocations() - before, 0u);
}

std::vector<unsigned char> Bytes(const std::string& path) {
    const std::string s = test::ReadFile(path);
    return {s.begin(), s.end()};
}

unsigned U32(const std::vector<unsigned char>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<unsigned>(b[at + 3]) << 24;
}

// The file a frame-driven service writes is a plain 48 kHz 16-bit stereo WAV whose sizes
// match its samples, and the samples are the mix.
TEST(AudioTest, FrameMixingWritesTheMixToAWav) {
    const std::string path = (std::filesystem::temp_directory_path() / "meadow-audio-test.wav").string();
    {
        Audio audio(Audio::Output::Frames);
        ASSERT_TRUE(audio.WriteWav(path));
        audio.KeepMix(true);
        const Sound* clip = audio.Add(Flat(0.25f, 48000, "quarter"));
        audio.Play(clip, With(1.f));
        for (int i = 0; i < 60; ++i) audio.AdvanceFrame(1.0 / 60.0);
        ASSERT_EQ(audio.keptMix().size(), 48000u * 2u) << "800 frames of samples per 1/60 s";
        ASSERT_TRUE(audio.FinishWav());
        EXPECT_EQ(audio.played(SoundCategory::Effects), 1);
    }
    const auto b = Bytes(path);
    ASSERT_EQ(b.size(), 44u + 48000u * 4u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(U32(b, 4), b.size() - 8);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(U32(b, 24), 48000u);
    EXPECT_EQ(b[22], 2);
    EXPECT_EQ(b[34], 16);
    EXPECT_EQ(U32(b, 40), 48000u * 4u);
    const int sample = static_cast<std::int16_t>(b[44 + 4 * 100] | b[45 + 4 * 100] << 8);
    EXPECT_NEAR(sample, 0.25 * 32767, 2);
    std::filesystem::remove(path);
}

// A file that cannot be made or filled says which file and why; nothing claims success.
TEST(AudioTest, AWavThatCannotBeWrittenIsReportedWithItsPath) {
    struct Case {
        const char* path;
        bool opens;
    };
    const std::vector<Case> cases = {{"/nonexistent-folder/out.wav", false}, {"/dev/full", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        if (c.opens && !std::filesystem::exists(c.path)) continue;
        Audio audio(Audio::Output::Frames);
        EXPECT_EQ(audio.WriteWav(c.path), c.opens);
        const Sound* clip = audio.Add(Flat(0.25f, 48000));
        audio.Play(clip, With(1.f));
        for (int i = 0; i < 120; ++i) audio.AdvanceFrame(1.0 / 60.0);
        EXPECT_FALSE(audio.FinishWav());
        EXPECT_NE(audio.wavError().find(c.path), std::string::npos) << audio.wavError();
    }
}

// Muted, or with a category at 0, nothing starts and nothing is counted as heard.
TEST(AudioTest, MutedOrSilencedCategoriesStartNothing) {
    struct Case {
        const char* what;
        bool muted;
        float effects;
        bool heard;
    };
    const std::vector<Case> cases = {
        {"on", false, 1.f, true}, {"muted", true, 1.f, false}, {"effects off", false, 0.f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Audio audio(Audio::Output::Frames);
        audio.KeepMix(true);
        audio.SetMuted(c.muted);
        audio.SetCategoryVolume(SoundCategory::Effects, c.effects);
        audio.Play(audio.Add(Flat(0.25f, 4800)), With(1.f));
        audio.MixFrames(2000);
        const bool any =
            std::any_of(audio.keptMix().begin(), audio.keptMix().end(), [](std::int16_t s) { return s != 0; });
        EXPECT_EQ(any, c.heard);
        EXPECT_EQ(audio.played(SoundCategory::Effects), c.heard ? 1 : 0);
    }
}

}  // namespace
}  // namespace meadow

namespace meadow {
namespace {

// A device that opens is pulled by its own thread; one that cannot open leaves the service
// mixing by frames with the reason given, never failing the game.
TEST(AudioTest, OpeningADeviceFallsBackToFrameMixingWithAReason) {
    struct Case {
        const char* driver;
        bool opens;
    };
    const std::vector<Case> cases = {{"dummy", true}, {"no-such-driver", false}};
    const char* was = std::getenv("SDL_AUDIODRIVER");
    const std::string saved = was ? was : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver);
        setenv("SDL_AUDIODRIVER", c.driver, 1);
        std::string why;
        auto audio = Audio::OpenDevice(why);
        ASSERT_NE(audio, nullptr);
        EXPECT_EQ(audio->output(), c.opens ? Audio::Output::Device : Audio::Output::Frames);
        EXPECT_EQ(why.empty(), c.opens) << why;
        // Either way the game's side carries on as usual.
        audio->Play(audio->Add(Flat(0.2f, 4800)), With(1.f));
        audio->AdvanceFrame(1.0 / 60.0);
        EXPECT_EQ(audio->played(SoundCategory::Effects), 1);
    }
    if (was)
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace meadow

namespace meadow {
namespace {

// The game's thread and the mixing thread at once, as with a device: every command the game
// sends is either taken by the mixer or counted as dropped, the mix stays finite and under
// the ceiling, and the voices end up as the last commands left them.
TEST(MixerTest, TheGameAndTheMixingThreadNeverWaitForEachOther) {
    const Sound clip = Flat(0.5f, 480);
    Mixer m(16);
    std::atomic<bool> done{false};
    std::atomic<std::uint64_t> blocks{0};
    bool finite = true;
    float peak = 0.f;
    std::thread mixing([&] {
        std::vector<float> out(512 * 2);
        while (!done.load()) {
            m.Mix(out.data(), 512);
            for (float x : out) {
                finite = finite && std::isfinite(x);
                peak = std::max(peak, std::fabs(x));
            }
            blocks.fetch_add(1);
        }
    });
    std::uint64_t accepted = 0;
    constexpr std::uint64_t kPlays = 200000;
    for (std::uint64_t i = 0; i < kPlays; ++i) {
        const Mixer::VoiceId id = m.Play(clip, With(1.f, (i % 3) * 0.5f - 0.5f));
        accepted += id != 0 ? 1 : 0;
        if (i % 5 == 0) m.Stop(id, 0.01f);
    }
    // Sent until one is taken rather than dropped by a full ring.
    for (std::uint64_t before = m.droppedCommands();; before = m.droppedCommands()) {
        m.StopAll();
        if (m.droppedCommands() == before) break;
        std::this_thread::yield();
    }
    const std::uint64_t seen = blocks.load();
    while (blocks.load() < seen + 2) std::this_thread::yield();
    done = true;
    mixing.join();
    EXPECT_TRUE(finite);
    EXPECT_LE(peak, Mixer::kCeiling + 1e-6f);
    EXPECT_GT(accepted, 0u);
    EXPECT_EQ(m.activeVoices(), 0) << "the last StopAll reached the mixer";
}

}  // namespace
}  // namespace meadow
