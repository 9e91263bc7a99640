/*
 * Takes clips from the game, checks them against mute and category volume, and passes them to the
 * mixer; the output mode decides who pulls the mix. With a device, SDL's callback drains the mixer
 * through Pull. With frames, AdvanceFrame turns game time into a sample count, and MixFrames hands
 * each block to the WAV writer and the kept copy.
 */
#include "engine/audio/Audio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace meadow {

namespace {
// SDL gives the buffer size in bytes. A stereo frame of 16-bit samples takes 4, so 4096 bytes ask
// for 1024 frames.
void Pull(void* user, Uint8* stream, int bytes) {
    auto* mixer = static_cast<Mixer*>(user);
    mixer->Mix(reinterpret_cast<std::int16_t*>(stream),
               bytes / static_cast<int>(sizeof(std::int16_t) * Mixer::kChannels));
}
}  // namespace

Audio::Audio(Output output, int maxVoices) : _output(output), _mixer(maxVoices) {
    static std::uint64_t made = 0;
    _serial = ++made;
}

// The device goes first: once it is closed the callback no longer runs, so the mixer and clips can
// be destroyed after it.
Audio::~Audio() {
    CloseDevice();
    FinishWav();
}

std::unique_ptr<Audio> Audio::OpenDevice(std::string& why, int maxVoices) {
    auto audio = std::make_unique<Audio>(Output::Frames, maxVoices);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = std::string("no sound system (") + SDL_GetError() + ")";
        return audio;
    }
    SDL_AudioSpec want{};
    want.freq = Mixer::kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = Mixer::kChannels;
    want.samples = 1024;
    want.callback = &Pull;
    // The callback keeps this raw pointer, so the Audio must stay at its heap address until
    // CloseDevice.
    want.userdata = &audio->_mixer;
    SDL_AudioSpec got{};
    // SDL converts if the device wants another format: the mixer always makes 48 kHz stereo.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
    if (id == 0) {
        why = std::string("no sound device (") + SDL_GetError() + ")";
        // Undoes the init above. _device is still 0, so CloseDevice will not quit the subsystem a
        // second time.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return audio;
    }
    audio->_device = id;
    audio->_output = Output::Device;
    SDL_PauseAudioDevice(id, 0);
    return audio;
}

bool Audio::CloseDevice() {
    if (_device == 0) return false;
    SDL_CloseAudioDevice(_device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    _device = 0;
    return true;
}

const Sound* Audio::Add(Sound sound) {
    // A deque's push_back leaves existing elements where they are, which the pointers held by
    // playing voices rely on.
    _sounds.push_back(std::move(sound));
    return &_sounds.back();
}

const Sound* Audio::Find(std::string_view name) const {
    for (const Sound& s : _sounds)
        if (s.name == name) return &s;
    return nullptr;
}

Mixer::VoiceId Audio::Play(const Sound* sound, const PlayParams& params) {
    // Written as !(x > 0) so that a NaN volume is refused too.
    if (!sound || _muted || _volume[Index(params.category)] <= 0.f || !(params.volume > 0.f)) return 0;
    ++_played[Index(params.category)];
    if (_observer) _observer(*sound, params);
    if (_output == Output::None) return 0;
    return _mixer.Play(*sound, params);
}

void Audio::Stop(Mixer::VoiceId voice, float fadeOutSeconds) {
    if (_output != Output::None) _mixer.Stop(voice, fadeOutSeconds);
}

void Audio::SetCategoryVolume(SoundCategory category, float volume) {
    volume = std::isfinite(volume) ? std::clamp(volume, 0.f, 1.f) : 0.f;
    _volume[Index(category)] = volume;
    if (_output != Output::None) _mixer.SetCategoryVolume(category, volume);
}

void Audio::SetMuted(bool muted) {
    _muted = muted;
    if (_output == Output::None) return;
    if (muted) _mixer.StopAll();
    _mixer.SetMasterVolume(muted ? 0.f : 1.f);
}

void Audio::AdvanceFrame(double seconds) {
    if (_output != Output::Frames || !(seconds > 0.0)) return;
    _owed += seconds * Mixer::kSampleRate;
    // A hair under a whole sample is a whole sample: a 1/60 s step in float is 800.00004.
    const double whole = std::floor(_owed + 1e-3);
    // Rounding up can leave a tiny negative rest, hence the max. A 1/144 s step owes 333.33
    // samples: 333 are mixed and 0.33 is carried.
    _owed = std::max(0.0, _owed - whole);
    MixFrames(static_cast<int>(whole));
}

void Audio::MixFrames(int frames) {
    if (_output != Output::Frames) return;
    while (frames > 0) {
        const int n = std::min(frames, 4096);
        _block.resize(static_cast<std::size_t>(n * Mixer::kChannels));
        _mixer.Mix(_block.data(), n);
        if (_wav) _wav->Write(_block.data(), n);
        if (_keep) _kept.insert(_kept.end(), _block.begin(), _block.end());
        frames -= n;
    }
}

bool Audio::WriteWav(const std::string& path) {
    // Closing the device first ends the callback, so two threads never mix at once.
    if (_output == Output::Device) CloseDevice();
    _output = Output::Frames;
    _wav = std::make_unique<WavWriter>();
    return _wav->Open(path, Mixer::kSampleRate, Mixer::kChannels);
}

bool Audio::FinishWav() {
    if (!_wav) return true;
    // The writer is kept after closing so that wavError can still read its message.
    return _wav->Close();
}

}  // namespace meadow
