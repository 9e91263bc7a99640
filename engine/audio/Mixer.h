#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace meadow {

// What a sound is heard as; each has its own volume, and a switch turns a whole one down.
enum class SoundCategory : std::uint8_t { Effects = 0, Music = 1, Ui = 2 };
inline constexpr int kSoundCategoryCount = 3;
const char* SoundCategoryName(SoundCategory category);

// A mono clip of float samples in [-1, 1]. Immutable once handed to a mixer, and it must
// outlive every voice that plays it (the audio service owns the game's clips for its life).
struct Sound {
    std::string name;
    std::vector<float> samples;
    int sampleRate = 48000;
};

// How one voice is started.
struct PlayParams {
    SoundCategory category = SoundCategory::Effects;
    float volume = 1.f;
    float pitch = 1.f;  // playback rate: 2 is an octave up
    float pan = 0.f;    // -1 left .. 1 right, equal power
    bool loop = false;
    float fadeInSeconds = 0.f;
    // A start of the same clip within this many output frames of the last one is merged
    // into it (its volume raised to the louder of the two) instead of stacking a new voice.
    int mergeFrames = 0;
};

// A small software mixer: a fixed set of voices summed into interleaved stereo, with a
// peak limiter at the end so the sum never clips.
//
// Threads: one game thread calls Play / Stop / SetCategoryVolume / SetMasterVolume, one mixing
// thread calls Mix. They meet only in a single-producer single-consumer ring of commands:
// neither side ever waits for the other, and Mix allocates nothing (its buffers are made in
// the constructor). A command that finds the ring full is dropped and counted.
class Mixer {
public:
    using VoiceId = std::uint32_t;  // 0 is no voice
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 2;
    // The limiter keeps every output sample at or under this.
    static constexpr float kCeiling = 0.891f;  // -1 dBFS

    explicit Mixer(int maxVoices = 32);

    // Game thread.
    VoiceId Play(const Sound& sound, const PlayParams& params);
    void Stop(VoiceId voice, float fadeOutSeconds = 0.f);
    void StopAll();
    void SetCategoryVolume(SoundCategory category, float volume);
    void SetMasterVolume(float volume);
    // Commands dropped because the ring was full.
    std::uint64_t droppedCommands() const { return _dropped; }

    // Mixing thread: writes `frames` frames of interleaved stereo.
    void Mix(float* out, int frames);
    void Mix(std::int16_t* out, int frames);

    // Read on the mixing thread (or when nothing else mixes, as in tests).
    int activeVoices() const;
    int maxVoices() const { return static_cast<int>(_voices.size()); }
    // Gain reduction the limiter applies now (1 = none).
    float limiterGain() const { return _limiterGain; }

private:
    enum class Op : std::uint8_t { Play, Stop, StopAll, CategoryVolume, MasterVolume };
    struct Command {
        Op op = Op::Play;
        SoundCategory category = SoundCategory::Effects;
        bool loop = false;
        VoiceId id = 0;
        const Sound* sound = nullptr;
        float volume = 1.f;
        float pitch = 1.f;
        float pan = 0.f;
        float seconds = 0.f;
        int mergeFrames = 0;
    };
    struct Voice {
        VoiceId id = 0;  // 0 = free
        const Sound* sound = nullptr;
        SoundCategory category = SoundCategory::Effects;
        bool loop = false;
        double position = 0.0;  // in source samples
        double step = 1.0;
        float volume = 1.f;
        float left = 0.f, right = 0.f;     // pan gains
        float fade = 1.f, fadeStep = 0.f;  // per output frame; a voice fading to 0 is freed
        bool stopping = false;
        std::uint64_t started = 0;  // output frame it started on
    };
    static constexpr std::size_t kRingSize = 1024;

    bool Push(const Command& c);
    void Apply(const Command& c);
    void Start(const Command& c);
    Voice* FreeOrStolen();
    void MixChunk(float* out, int frames);
    float CategoryGainNow(int category) const { return _categoryGain[static_cast<std::size_t>(category)]; }

    // Ring: written by the game thread at _head, read by the mixing thread at _tail.
    std::array<Command, kRingSize> _ring{};
    alignas(64) std::atomic<std::size_t> _head{0};
    alignas(64) std::atomic<std::size_t> _tail{0};
    std::uint64_t _dropped = 0;
    VoiceId _nextId = 1;

    // Mixing thread only from here on.
    std::vector<Voice> _voices;
    std::vector<float> _scratch;  // one chunk of stereo
    std::array<float, kSoundCategoryCount> _categoryGain{1.f, 1.f, 1.f};
    std::array<float, kSoundCategoryCount> _categoryTarget{1.f, 1.f, 1.f};
    float _master = 1.f, _masterTarget = 1.f;
    float _limiterGain = 1.f;
    std::uint64_t _frame = 0;
};

}  // namespace meadow
