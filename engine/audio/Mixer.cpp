/*
 * Turns queued commands into voices, and voices into limited stereo. Calls on the game thread
 * bring their arguments into finite ranges and push a Command; nothing audible changes until the
 * mixing thread's next Mix drains the ring through Apply. MixChunk then sums the active voices,
 * moves their positions and fades on, and runs the limiter over the sum. The 16-bit Mix calls the
 * float one for each chunk, so it can pick up new commands between chunks.
 */
#include "engine/audio/Mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>

namespace meadow {

namespace {
// The scratch buffer holds exactly one chunk, so the 16-bit Mix must not ask for more frames than
// this at once.
constexpr int kChunk = 256;
// Per frame: the limiter lets go of a reduction over about a tenth of a second.
constexpr float kRelease = 1.f / 4800.f;
constexpr float kPi = 3.14159265f;
}  // namespace

const char* SoundCategoryName(SoundCategory category) {
    switch (category) {
        case SoundCategory::Effects:
            return "effects";
        case SoundCategory::Music:
            return "music";
        case SoundCategory::Ui:
            return "ui";
    }
    // Reached only by a value outside the enum.
    return "effects";
}

// At least one voice is made, so FreeOrStolen always has one to return.
Mixer::Mixer(int maxVoices)
    : _voices(static_cast<std::size_t>(std::max(1, maxVoices))),
      _scratch(static_cast<std::size_t>(kChunk * kChannels)) {}

// One slot is left unused so that equal indices can only mean empty: 1023 commands fit in 1024
// slots. The release store on _head publishes the command written just before it, and the acquire
// load of _tail makes sure the reader is done with a slot before it is reused.
bool Mixer::Push(const Command& c) {
    const std::size_t head = _head.load(std::memory_order_relaxed);
    const std::size_t next = (head + 1) % kRingSize;
    if (next == _tail.load(std::memory_order_acquire)) {
        ++_dropped;
        return false;
    }
    _ring[head] = c;
    _head.store(next, std::memory_order_release);
    return true;
}

Mixer::VoiceId Mixer::Play(const Sound& sound, const PlayParams& p) {
    // MixChunk takes size() - 1 as the last index, so an empty clip must never become a voice.
    if (sound.samples.empty() || sound.sampleRate <= 0) return 0;
    Command c;
    c.op = Op::Play;
    c.sound = &sound;
    c.category = p.category;
    c.loop = p.loop;
    c.volume = std::isfinite(p.volume) ? std::max(0.f, p.volume) : 0.f;
    c.pitch = std::isfinite(p.pitch) ? std::clamp(p.pitch, 0.05f, 16.f) : 1.f;
    c.pan = std::isfinite(p.pan) ? std::clamp(p.pan, -1.f, 1.f) : 0.f;
    c.seconds = std::isfinite(p.fadeInSeconds) ? std::max(0.f, p.fadeInSeconds) : 0.f;
    c.mergeFrames = std::max(0, p.mergeFrames);
    c.id = _nextId++;
    // 0 means no voice, so the counter steps over it on wrapping.
    if (_nextId == 0) _nextId = 1;
    return Push(c) ? c.id : 0;
}

void Mixer::Stop(VoiceId voice, float fadeOutSeconds) {
    // Free voices have id 0, so a Stop for 0 would match them in Apply.
    if (voice == 0) return;
    Command c;
    c.op = Op::Stop;
    c.id = voice;
    c.seconds = std::isfinite(fadeOutSeconds) ? std::max(0.f, fadeOutSeconds) : 0.f;
    Push(c);
}

void Mixer::StopAll() {
    Command c;
    c.op = Op::StopAll;
    Push(c);
}

void Mixer::SetCategoryVolume(SoundCategory category, float volume) {
    Command c;
    c.op = Op::CategoryVolume;
    c.category = category;
    c.volume = std::isfinite(volume) ? std::clamp(volume, 0.f, 4.f) : 0.f;
    Push(c);
}

void Mixer::SetMasterVolume(float volume) {
    Command c;
    c.op = Op::MasterVolume;
    c.volume = std::isfinite(volume) ? std::clamp(volume, 0.f, 4.f) : 0.f;
    Push(c);
}

int Mixer::activeVoices() const {
    return static_cast<int>(std::count_if(_voices.begin(), _voices.end(), [](const Voice& v) { return v.id != 0; }));
}

Mixer::Voice* Mixer::FreeOrStolen() {
    for (Voice& v : _voices)
        if (v.id == 0) return &v;
    // Full: a new sound matters more than the quietest one playing (the oldest of equally
    // quiet ones); music is taken last, a gap in it is heard more than a missing click.
    Voice* victim = nullptr;
    // Tuples compare left to right and the lowest is taken. False sorts before true, so an effect
    // at 0.9 goes before music at 0.1; loudness and then age decide only within the same group.
    auto key = [this](const Voice& v) {
        const float loud = v.volume * v.fade * CategoryGainNow(static_cast<int>(v.category));
        return std::make_tuple(v.category == SoundCategory::Music, loud, v.started);
    };
    for (Voice& v : _voices)
        if (!victim || key(v) < key(*victim)) victim = &v;
    return victim;
}

void Mixer::Start(const Command& c) {
    if (c.mergeFrames > 0) {
        for (Voice& v : _voices) {
            // A voice that is fading out is passed over, or the new start would vanish with it.
            // With mergeFrames at 480, starts up to 10 ms after the voice began are merged.
            if (v.id != 0 && !v.stopping && v.sound == c.sound &&
                _frame - v.started <= static_cast<std::uint64_t>(c.mergeFrames)) {
                v.volume = std::max(v.volume, c.volume);
                return;
            }
        }
    }
    Voice* v = FreeOrStolen();
    *v = Voice{};
    v->id = c.id;
    v->sound = c.sound;
    v->category = c.category;
    v->loop = c.loop;
    // Source samples per output frame: a 24000 Hz clip at pitch 1 moves by 0.5, at pitch 2 by 1.
    v->step = static_cast<double>(c.pitch) * c.sound->sampleRate / kSampleRate;
    v->volume = c.volume;
    // Maps pan -1..1 to 0..pi/2. The centre gives 1 on both sides; hard right gives 0 and about
    // 1.414.
    const float angle = (c.pan + 1.f) * 0.25f * kPi;
    // Equal power, scaled so a centred voice keeps its level on each side.
    v->left = std::cos(angle) * 1.41421356f;
    v->right = std::sin(angle) * 1.41421356f;
    if (c.seconds > 0.f) {
        v->fade = 0.f;
        v->fadeStep = 1.f / (c.seconds * kSampleRate);
    }
    v->started = _frame;
}

void Mixer::Apply(const Command& c) {
    switch (c.op) {
        case Op::Play:
            Start(c);
            break;
        case Op::Stop:
            for (Voice& v : _voices) {
                if (v.id != c.id) continue;
                if (c.seconds <= 0.f) {
                    v.id = 0;
                } else {
                    v.stopping = true;
                    // Scaled by the current fade, so a voice only half faded in still takes the
                    // full time to reach silence. The 1e-6 floor matters at fade 0: a step of 0
                    // means no fade to MixChunk, and the voice would not be freed by it.
                    v.fadeStep = -std::max(v.fade, 1e-6f) / (c.seconds * kSampleRate);
                }
            }
            break;
        case Op::StopAll:
            for (Voice& v : _voices) v.id = 0;
            break;
        case Op::CategoryVolume:
            // Only the target moves here; MixChunk glides the gain towards it.
            _categoryTarget[static_cast<std::size_t>(c.category)] = c.volume;
            break;
        case Op::MasterVolume:
            _masterTarget = c.volume;
            break;
    }
}

void Mixer::MixChunk(float* out, int frames) {
    std::memset(out, 0, sizeof(float) * static_cast<std::size_t>(frames * kChannels));
    // Needs frames above 0, which the loop in Mix guarantees.
    const float inv = 1.f / static_cast<float>(frames);
    for (Voice& v : _voices) {
        if (v.id == 0) continue;
        const std::size_t c = static_cast<std::size_t>(v.category);
        // Volume changes glide across the chunk, so a switch never clicks.
        const float g0 = _categoryGain[c] * _master;
        // Gain change per frame: going from 1 to 0 over 256 frames is -1/256 each.
        const float dg = (_categoryTarget[c] * _masterTarget - g0) * inv;
        const float* s = v.sound->samples.data();
        const double n = static_cast<double>(v.sound->samples.size());
        const std::size_t last = v.sound->samples.size() - 1;
        double pos = v.position;
        float fade = v.fade;
        bool ended = false;
        for (int i = 0; i < frames; ++i) {
            if (pos >= n) {
                if (!v.loop) {
                    ended = true;
                    break;
                }
                pos -= n;
            }
            const std::size_t k = static_cast<std::size_t>(pos);
            const float frac = static_cast<float>(pos - static_cast<double>(k));
            const float a = s[k];
            // The last sample blends into the first one when looping, otherwise into silence.
            const float b = k < last ? s[k + 1] : (v.loop ? s[0] : 0.f);
            const float x = (a + (b - a) * frac) * v.volume * fade * (g0 + dg * static_cast<float>(i));
            out[2 * i] += x * v.left;
            out[2 * i + 1] += x * v.right;
            pos += v.step;
            if (v.fadeStep != 0.f) {
                fade += v.fadeStep;
                if (fade >= 1.f) {
                    fade = 1.f;
                    v.fadeStep = 0.f;
                } else if (fade <= 0.f) {
                    ended = true;
                    break;
                }
            }
        }
        v.position = pos;
        v.fade = fade;
        if (ended) v.id = 0;
    }
    // Done after the voice loop, because each voice must start its glide from the same old gain.
    _categoryGain = _categoryTarget;
    _master = _masterTarget;

    // Peak limiter: instant attack, slow release; the gain is never above what keeps this
    // frame under the ceiling, so nothing clips however many voices pile up.
    float g = _limiterGain;
    for (int i = 0; i < frames; ++i) {
        float& l = out[2 * i];
        float& r = out[2 * i + 1];
        const float peak = std::max(std::fabs(l), std::fabs(r));
        // Closes 1/4800 of the gap to 1 each frame, so after 4800 frames about 37% of a reduction
        // is left.
        g += (1.f - g) * kRelease;
        // A peak of 1.782 sets the gain to 0.5. Silence fails the test, so there is no division by
        // zero. Both sides share one gain, which keeps the stereo balance.
        if (peak * g > kCeiling) g = kCeiling / peak;
        l *= g;
        r *= g;
    }
    _limiterGain = g;
    // This count is the clock that voice start times and merging are measured by.
    _frame += static_cast<std::uint64_t>(frames);
}

void Mixer::Mix(float* out, int frames) {
    for (std::size_t t = _tail.load(std::memory_order_relaxed); t != _head.load(std::memory_order_acquire);
         t = (t + 1) % kRingSize) {
        Apply(_ring[t]);
        // The slot is released only after Apply has read it in place; sooner, and the game thread
        // could overwrite it.
        _tail.store((t + 1) % kRingSize, std::memory_order_release);
    }
    for (int done = 0; done < frames;) {
        const int n = std::min(kChunk, frames - done);
        MixChunk(out + done * kChannels, n);
        done += n;
    }
}

void Mixer::Mix(std::int16_t* out, int frames) {
    for (int done = 0; done < frames;) {
        const int n = std::min(kChunk, frames - done);
        Mix(_scratch.data(), n);
        for (int i = 0; i < n * kChannels; ++i) {
            const float x = std::clamp(_scratch[static_cast<std::size_t>(i)], -1.f, 1.f);
            // Full scale maps to 32767 either way, so -32768 is never written. The limiter's
            // ceiling of 0.891 comes out as 29195.
            out[done * kChannels + i] = static_cast<std::int16_t>(std::lrintf(x * 32767.f));
        }
        done += n;
    }
}

}  // namespace meadow
