#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/Mixer.h"
#include "engine/audio/WavWriter.h"

namespace meadow {

// The game's sound service: the mixer, the clips it plays, and where the mix goes.
//
// Outputs: a sound device, whose own thread pulls the mix; or frames, where the game's thread
// mixes exactly the samples of each game frame (AdvanceFrame), into nothing, into a WAV file
// and, for tests, into memory. Frame mixing in fixed-step runs is what makes the same seed
// give the same bytes. With no output at all (None) clips are only counted.
class Audio {
public:
    enum class Output { None, Frames, Device };

    explicit Audio(Output output = Output::None, int maxVoices = 32);
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // A device if one opens; otherwise frame mixing into nothing, with `why` saying what
    // went wrong. Never fails.
    static std::unique_ptr<Audio> OpenDevice(std::string& why, int maxVoices = 32);

    Output output() const { return _output; }
    // Differs for every service made in the process, even one at a freed one's address.
    std::uint64_t serial() const { return _serial; }

    // The clip is kept for the service's life; its address stays valid.
    const Sound* Add(Sound sound);
    const Sound* Find(std::string_view name) const;

    // Nothing is started while muted or while the clip's category is at 0 volume; what does
    // start is counted under its category.
    Mixer::VoiceId Play(const Sound* sound, const PlayParams& params);
    void Stop(Mixer::VoiceId voice, float fadeOutSeconds = 0.f);
    void SetCategoryVolume(SoundCategory category, float volume);
    float categoryVolume(SoundCategory category) const { return _volume[Index(category)]; }
    // Silences everything without touching the category volumes.
    void SetMuted(bool muted);
    bool muted() const { return _muted; }

    // Frame output: mixes the samples `seconds` of game time hold (fractions carried).
    void AdvanceFrame(double seconds);
    // Frame output: mixes exactly `frames` sample frames.
    void MixFrames(int frames);
    // Everything mixed from now on is also kept, interleaved stereo, for a test to read.
    void KeepMix(bool keep) { _keep = keep; }
    const std::vector<std::int16_t>& keptMix() const { return _kept; }
    void ClearKeptMix() { _kept.clear(); }
    // Frame output into a WAV file as well; false (see wavError) when it cannot be opened.
    bool WriteWav(const std::string& path);
    // Closes the WAV file; false with wavError when any of it failed to reach the disk.
    bool FinishWav();
    const std::string& wavError() const { return _wav ? _wav->error() : _noError; }

    std::int64_t played(SoundCategory category) const { return _played[Index(category)]; }
    // Told of every clip that starts (on the game's thread), for tools and tests.
    using PlayObserver = std::function<void(const Sound& sound, const PlayParams& params)>;
    void SetPlayObserver(PlayObserver observer) { _observer = std::move(observer); }
    Mixer& mixer() { return _mixer; }

private:
    static std::size_t Index(SoundCategory c) { return static_cast<std::size_t>(c); }
    bool CloseDevice();

    Output _output;
    std::uint64_t _serial;
    Mixer _mixer;
    std::deque<Sound> _sounds;
    std::array<float, kSoundCategoryCount> _volume{1.f, 1.f, 1.f};
    std::array<std::int64_t, kSoundCategoryCount> _played{};
    bool _muted = false;
    double _owed = 0.0;
    std::vector<std::int16_t> _block;
    bool _keep = false;
    std::vector<std::int16_t> _kept;
    std::unique_ptr<WavWriter> _wav;
    std::string _noError;
    PlayObserver _observer;
    std::uint32_t _device = 0;
};

}  // namespace meadow
