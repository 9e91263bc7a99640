/*
 * Synthesises the meadow's effects and music as sample buffers and registers them with the audio
 * service under fixed names. Tone and Hiss add pitched and noisy sound into a buffer, the clip
 * functions layer them, and Normalise sets the final peak, so levels inside a clip count only
 * relative to each other. Short melodies go through Arpeggio; the music loops are lists of notes
 * that Song renders onto one buffer. MeadowSoundBank walks the clip enum, looks up each name and
 * calls Make just for those it does not find. The noise starts from fixed seeds, so a clip comes
 * out the same each time it is made.
 */
#include "scenes/meadow/MeadowSounds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"

namespace meadow {

namespace {
constexpr float kRate = static_cast<float>(Mixer::kSampleRate);
constexpr double kTwoPi = 6.283185307179586;

using Buffer = std::vector<float>;

// The length is cut down to whole samples. Tone and Hiss add into this buffer and never grow it,
// so the seconds given here are the clip's final length.
Buffer Silence(float seconds) { return Buffer(static_cast<std::size_t>(seconds * kRate), 0.f); }

// Equal temperament around note 69 at 440 Hz: twelve steps up double the frequency, so 81 gives
// 880 Hz and 60 gives about 261.6 Hz.
float MidiHz(float note) { return 440.f * std::pow(2.f, (note - 69.f) / 12.f); }

// A small generator of its own, so the clips never draw on the game's random numbers.
struct Noise {
    // The state is meant to wrap modulo 2^32, which unsigned arithmetic guarantees; a signed type
    // would make the overflow undefined.
    std::uint32_t state = 0x12345678u;
    float operator()() {
        state = state * 1664525u + 1013904223u;
        // Keeps the upper 24 bits, which a float holds exactly, and maps 0..16777215 onto -1 up to
        // just under 1.
        return static_cast<float>(state >> 8) / 8388608.f - 1.f;
    }
};

// Attack, then an exponential fall with time constant `tau`, closed off over the last 10 ms.
float Env(float t, float attack, float tau, float length) {
    if (t < 0.f || t >= length) return 0.f;
    const float a = attack > 0.f ? std::min(1.f, t / attack) : 1.f;
    const float tail = std::min(1.f, (length - t) / 0.01f);
    // While the attack runs, t - attack is negative and the clamp holds the exponential at 1, so
    // the fall begins at full level when the attack ends.
    return a * std::exp(-std::max(0.f, t - attack) / tau) * tail;
}

// Adds a tone of partials (frequency ratio, amplitude) gliding from f0 to f1. A steady tone
// (all the music) turns a phasor per partial instead of calling sin: the three loops are
// about forty seconds of notes and are made while the game starts.
void Tone(Buffer& b, float start, float length, float f0, float f1, float attack, float tau, float level,
          std::initializer_list<std::pair<float, float>> partials, bool wrap = false) {
    // Start and length are in seconds and must not be negative, since they are cast to unsigned
    // counts. With wrap set the buffer must also hold at least one sample, because the index is
    // taken modulo its size.
    const std::size_t n = b.size();
    const std::size_t first = static_cast<std::size_t>(start * kRate);
    const std::size_t count = static_cast<std::size_t>(length * kRate);
    // Exact comparison is enough here: callers wanting a steady tone pass the same value twice. A
    // pair that differs at all takes the slower sine path.
    const bool steady = f0 == f1;
    struct Phasor {
        double re = 0.0, im = 1.0, cr = 1.0, ci = 0.0;  // value at sin, cos; rotation per sample
        float amp = 0.f;
    };
    // Room for four partials; a steady tone ignores those after the fourth, while a gliding one
    // plays its whole list.
    std::array<Phasor, 4> ph{};
    std::size_t used = 0;
    for (const auto& [ratio, amp] : partials) {
        if (used == ph.size()) break;
        const double w = kTwoPi * f0 * ratio / kRate;
        ph[used++] = {0.0, 1.0, std::cos(w), std::sin(w), amp};
    }
    // The envelope: a linear attack, then a fall by a constant factor per sample.
    const float decay = std::exp(-1.f / (tau * kRate));
    // Holds at 1 until the attack is over, then shrinks by the same factor per sample, reaching
    // 1/e after tau seconds. This gives the curve of Env without an exp call per sample.
    float fall = 1.f;
    double phase = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) / kRate;
        float x = 0.f;
        if (steady) {
            for (std::size_t p = 0; p < used; ++p) {
                Phasor& q = ph[p];
                x += q.amp * static_cast<float>(q.re);
                // Rotates by the angle w: sin(a + w) = sin a cos w + cos a sin w, and the cosine
                // likewise. The new sine waits in a local because the next line still needs the
                // old one.
                const double re = q.re * q.cr + q.im * q.ci;
                q.im = q.im * q.cr - q.re * q.ci;
                q.re = re;
            }
        } else {
            // The phase is summed sample by sample from the current frequency. Computing it as
            // frequency times t would bend the glide, because the frequency itself changes with t.
            phase += kTwoPi * (f0 + (f1 - f0) * (t / length)) / kRate;
            for (const auto& [ratio, amp] : partials) x += amp * static_cast<float>(std::sin(phase * ratio));
        }
        const float rise = attack > 0.f ? std::min(1.f, t / attack) : 1.f;
        if (t >= attack) fall *= decay;
        // Brings the last 10 ms down in a straight line, so a note cut off while still ringing
        // does not end in a click.
        const float tail = std::min(1.f, (length - t) / 0.01f);
        std::size_t k = first + i;
        // Past the end a one-shot clip drops the rest, while a loop carries it round to the
        // beginning. In a buffer of 1000 samples, index 1005 lands on 5 and adds to what is there,
        // so the tail is heard across the seam.
        if (k >= n) {
            if (!wrap) break;
            k %= n;
        }
        b[k] += x * level * rise * fall * tail;
    }
}

// Noise through a one-pole low-pass whose cutoff glides from c0 to c1 (Hz), optionally with
// the low end taken out (a high-pass at `highPass` Hz).
void Hiss(Buffer& b, Noise& noise, float start, float length, float c0, float c1, float attack, float tau, float level,
          float highPass = 0.f) {
    // The generator comes in by reference and moves on with each sample, so repeated bursts in one
    // clip get different noise. Unlike Tone this never wraps: it stops at the end of the buffer.
    const std::size_t first = static_cast<std::size_t>(start * kRate);
    const std::size_t count = static_cast<std::size_t>(length * kRate);
    float low = 0.f, slow = 0.f;
    const float hp = highPass > 0.f ? 1.f - std::exp(-static_cast<float>(kTwoPi) * highPass / kRate) : 0.f;
    for (std::size_t i = 0; i < count && first + i < b.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        const float cut = c0 + (c1 - c0) * (t / length);
        // Turns the cutoff in Hz into the share of the remaining distance the filter covers per
        // sample. It is worked out anew for each sample because the cutoff glides.
        const float k = 1.f - std::exp(-static_cast<float>(kTwoPi) * cut / kRate);
        low += (noise() - low) * k;
        float x = low;
        if (hp > 0.f) {
            // A second, slower low-pass follows the low end, and subtracting it leaves what lies
            // above the high-pass cutoff.
            slow += (x - slow) * hp;
            x -= slow;
        }
        b[first + i] += x * level * Env(t, attack, tau, length);
    }
}

// Scales the loudest sample, of either sign, to the given peak. A wholly silent buffer is left
// alone, which avoids dividing by zero.
void Normalise(Buffer& b, float peak) {
    float m = 0.f;
    for (float x : b) m = std::max(m, std::fabs(x));
    if (m > 0.f)
        for (float& x : b) x *= peak / m;
}

// --- the effects ---

Buffer TapClip() {
    Buffer b = Silence(0.06f);
    Tone(b, 0.f, 0.06f, 1800.f, 1500.f, 0.002f, 0.012f, 1.f, {{1.f, 1.f}, {2.f, 0.2f}});
    Normalise(b, 0.5f);
    return b;
}

// Two falling tones, the second lower. It starts at 0.11 s, just before the first ends at 0.12 s,
// and finishes at 0.23 s inside the 0.26 s buffer.
Buffer DeniedClip() {
    Buffer b = Silence(0.26f);
    for (int i = 0; i < 2; ++i)
        Tone(b, 0.11f * static_cast<float>(i), 0.12f, i == 0 ? 233.f : 196.f, i == 0 ? 226.f : 185.f, 0.005f, 0.06f,
             1.f, {{1.f, 1.f}, {3.f, 0.25f}, {5.f, 0.1f}});
    Normalise(b, 0.5f);
    return b;
}

// "Baa": a buzzy voice with a quick quiver, through a vowel-ish low-pass, falling at the end.
Buffer BleatClip() {
    const float length = 0.62f;
    Buffer b = Silence(length);
    double phase = 0.0;
    float low = 0.f, low2 = 0.f;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        // Sways around 330 Hz, then from 0.4 s slides down by up to 70 Hz, the full drop falling
        // at 0.62 s, where the clip ends. Change the length and the 0.4 and 0.22 have to follow.
        const float f = 330.f + 40.f * std::sin(3.f * t) - 70.f * std::max(0.f, t - 0.4f) / 0.22f;
        phase += f / kRate;
        // The phase counts cycles, not radians, so its fractional part runs 0 to 1 and becomes a
        // sawtooth from -1 to 1.
        const float saw = static_cast<float>(2.0 * (phase - std::floor(phase)) - 1.0);
        // Nineteen swings a second between 0.3 and 1 of full level, so the voice trembles without
        // falling silent.
        const float quiver = 0.65f + 0.35f * std::sin(static_cast<float>(kTwoPi) * 19.f * t);
        // Two low-passes in a row soften the saw. Their factors apply per sample, so another
        // sample rate would shift the tone of the voice.
        low += (saw - low) * 0.18f;
        low2 += (low - low2) * 0.25f;
        b[i] = low2 * quiver * Env(t, 0.04f, 0.5f, length);
    }
    Normalise(b, 0.6f);
    return b;
}

// Three bursts 0.09 s apart, each 0.06 s long, with a short gap between them; the last ends at
// 0.24 s.
Buffer MunchClip() {
    Noise noise{11u};
    Buffer b = Silence(0.3f);
    for (int i = 0; i < 3; ++i)
        Hiss(b, noise, 0.09f * static_cast<float>(i), 0.06f, 1400.f, 700.f, 0.004f, 0.02f, 1.f, 200.f);
    Normalise(b, 0.5f);
    return b;
}

Buffer DingClip() {
    Buffer b = Silence(0.9f);
    Tone(b, 0.f, 0.9f, 1318.5f, 1318.5f, 0.003f, 0.28f, 1.f, {{1.f, 1.f}, {2.f, 0.35f}, {3.01f, 0.12f}});
    Normalise(b, 0.55f);
    return b;
}

// The cutoff climbs over the whole clip while the level peaks at 0.25 s, so the sound keeps
// brightening as it dies away.
Buffer WhooshClip() {
    Noise noise{23u};
    Buffer b = Silence(0.65f);
    Hiss(b, noise, 0.f, 0.65f, 300.f, 3200.f, 0.25f, 0.25f, 1.f, 150.f);
    Normalise(b, 0.6f);
    return b;
}

Buffer TankDropClip() {
    Noise noise{31u};
    Buffer b = Silence(0.35f);
    Tone(b, 0.f, 0.3f, 170.f, 60.f, 0.002f, 0.08f, 1.f, {{1.f, 1.f}, {2.f, 0.2f}});
    Tone(b, 0.f, 0.25f, 1250.f, 1250.f, 0.001f, 0.05f, 0.25f, {{1.f, 1.f}, {2.7f, 0.5f}});  // the glass
    Hiss(b, noise, 0.f, 0.03f, 2500.f, 1200.f, 0.001f, 0.01f, 0.3f);
    Normalise(b, 0.7f);
    return b;
}

Buffer ShearsClip() {
    Noise noise{47u};
    Buffer b = Silence(0.32f);
    for (int i = 0; i < 2; ++i) {
        const float at = 0.13f * static_cast<float>(i);
        Hiss(b, noise, at, 0.05f, 7000.f, 5000.f, 0.002f, 0.015f, 1.f, 2500.f);
        Tone(b, at, 0.09f, 3400.f, 3300.f, 0.001f, 0.03f, 0.25f, {{1.f, 1.f}, {1.5f, 0.4f}});
    }
    Normalise(b, 0.55f);
    return b;
}

Buffer LandingClip() {
    Noise noise{53u};
    Buffer b = Silence(0.22f);
    Tone(b, 0.f, 0.2f, 110.f, 55.f, 0.003f, 0.05f, 1.f, {{1.f, 1.f}});
    Hiss(b, noise, 0.f, 0.08f, 600.f, 300.f, 0.002f, 0.025f, 0.5f);
    Normalise(b, 0.6f);
    return b;
}

Buffer SplashClip() {
    Noise noise{61u};
    Buffer b = Silence(0.7f);
    Hiss(b, noise, 0.f, 0.7f, 5000.f, 900.f, 0.005f, 0.16f, 1.f, 300.f);
    // Droplets: short rising chirps scattered over the tail.
    for (int i = 0; i < 6; ++i) {
        // The noise shifts each droplet by at most 0.02 s. The earliest can start at 0.03 s, so
        // the start stays positive, and the latest ends by 0.57 s, inside the 0.7 s buffer.
        const float at = 0.05f + 0.09f * static_cast<float>(i) + 0.02f * noise();
        // Spreads the starting pitch over 900 to 1900 Hz; each chirp then rises by a factor of
        // 1.6.
        const float f = 900.f + 500.f * (noise() + 1.f);
        Tone(b, at, 0.05f, f, f * 1.6f, 0.002f, 0.015f, 0.3f, {{1.f, 1.f}});
    }
    Normalise(b, 0.6f);
    return b;
}

// A soft pluck on C5; the game raises its pitch note by note.
Buffer WoolNoteClip() {
    Buffer b = Silence(0.4f);
    Tone(b, 0.f, 0.4f, 523.25f, 523.25f, 0.004f, 0.12f, 1.f, {{1.f, 1.f}, {2.f, 0.3f}, {3.f, 0.08f}});
    Normalise(b, 0.5f);
    return b;
}

Buffer CoinClip() {
    Buffer b = Silence(0.35f);
    Tone(b, 0.f, 0.35f, 2093.f, 2093.f, 0.001f, 0.09f, 1.f, {{1.f, 1.f}, {1.5f, 0.5f}, {2.1f, 0.3f}});
    Tone(b, 0.04f, 0.3f, 3136.f, 3136.f, 0.001f, 0.07f, 0.6f, {{1.f, 1.f}});
    Normalise(b, 0.45f);
    return b;
}

// Notes one after another: {semitones above C4, start, length}.
struct Step {
    float note, at, length;
};
Buffer Arpeggio(std::initializer_list<Step> steps, float tau, float peak) {
    float end = 0.f;
    // The buffer lasts until the latest note end, whatever the order of the steps. For the sheep
    // jingle that is 0.18 + 0.35 = 0.53 s. Steps with the same start sound together as a chord.
    for (const Step& s : steps) end = std::max(end, s.at + s.length);
    Buffer b = Silence(end);
    for (const Step& s : steps)
        Tone(b, s.at, s.length, MidiHz(60.f + s.note), MidiHz(60.f + s.note), 0.005f, tau, 1.f,
             {{1.f, 1.f}, {2.f, 0.25f}, {4.f, 0.06f}});
    Normalise(b, peak);
    return b;
}

Buffer SheepBoughtClip() {
    return Arpeggio({{7.f, 0.f, 0.18f}, {12.f, 0.09f, 0.18f}, {16.f, 0.18f, 0.35f}}, 0.1f, 0.55f);
}

Buffer UpgradeClip() {
    return Arpeggio(
        {{0.f, 0.f, 0.2f}, {4.f, 0.08f, 0.2f}, {7.f, 0.16f, 0.2f}, {12.f, 0.24f, 0.5f}, {16.f, 0.24f, 0.5f}}, 0.15f,
        0.6f);
}

// A rising shimmer over the second the fence takes to grow.
Buffer LandGrowingClip() {
    Buffer b = Silence(1.1f);
    Tone(b, 0.f, 1.1f, 220.f, 660.f, 0.25f, 0.8f, 1.f, {{1.f, 1.f}, {1.5f, 0.3f}, {2.f, 0.3f}});
    Tone(b, 0.f, 1.1f, 440.f, 1320.f, 0.4f, 0.6f, 0.25f, {{1.f, 1.f}});
    Normalise(b, 0.5f);
    return b;
}

Buffer TitleJingleClip() {
    return Arpeggio({{0.f, 0.f, 0.4f},
                     {4.f, 0.15f, 0.4f},
                     {7.f, 0.3f, 0.4f},
                     {9.f, 0.45f, 0.45f},
                     {12.f, 0.6f, 1.f},
                     {7.f, 0.6f, 1.f}},
                    0.35f, 0.5f);
}

Buffer EndJingleClip() {
    return Arpeggio({{7.f, 0.f, 0.25f},
                     {7.f, 0.16f, 0.25f},
                     {9.f, 0.32f, 0.25f},
                     {12.f, 0.5f, 1.4f},
                     {16.f, 0.5f, 1.4f},
                     {19.f, 0.5f, 1.4f},
                     {0.f, 0.5f, 1.4f}},
                    0.5f, 0.55f);
}

// --- music: a tiny sequencer over loops whose tails wrap onto their start ---

enum class Voice { Pluck, Bass, Pad, Bell };
// Start and duration are in beats, and midi is an absolute note number, unlike Step, which uses
// seconds and semitones above C4.
struct Note {
    Voice voice;
    float beat, beats, midi, level;
};

// Places one note, turning beats into seconds. Pluck, pad and bell ring on past their written
// length, and wrapping is on for every voice, so a note near the end of the loop finishes over its
// start.
void Render(Buffer& b, float beatSeconds, const Note& n) {
    const float at = n.beat * beatSeconds;
    const float len = n.beats * beatSeconds;
    const float f = MidiHz(n.midi);
    switch (n.voice) {
        case Voice::Pluck:
            Tone(b, at, len + 0.3f, f, f, 0.006f, 0.35f, n.level, {{1.f, 1.f}, {2.f, 0.3f}, {3.f, 0.1f}}, true);
            break;
        case Voice::Bass:
            Tone(b, at, len, f, f, 0.01f, 0.6f, n.level, {{1.f, 1.f}, {2.f, 0.25f}}, true);
            break;
        case Voice::Pad:
            // The second partial is 0.4% sharp and beats slowly against the first: at 440 Hz they
            // differ by 1.76 Hz. Each chord also rings half a second into the next, which takes
            // that long to swell.
            Tone(b, at, len + 0.5f, f, f, 0.5f, 3.f, n.level, {{1.f, 0.6f}, {1.004f, 0.6f}, {2.f, 0.15f}}, true);
            break;
        case Voice::Bell:
            Tone(b, at, len + 0.8f, f, f, 0.003f, 0.7f, n.level, {{1.f, 1.f}, {2.76f, 0.3f}, {5.4f, 0.1f}}, true);
            break;
    }
}

Buffer Song(float bpm, int bars, const std::vector<Note>& notes, float peak) {
    const float beat = 60.f / bpm;
    // Four beats to a bar, and exactly the loop's length with no room for tails, since those wrap.
    // At 104 bpm, eight bars make 32 beats, about 18.5 s.
    Buffer b = Silence(beat * 4.f * static_cast<float>(bars));
    for (const Note& n : notes) Render(b, beat, n);
    // The peak is set once the whole mix is in, so note levels set the balance between voices and
    // not the loudness of the loop.
    Normalise(b, peak);
    return b;
}

// Chord roots and their triads, one per bar.
void Chords(std::vector<Note>& notes, std::initializer_list<std::array<float, 3>> bars, Voice voice, float level,
            float beatsPerChord = 4.f) {
    float at = 0.f;
    for (const auto& c : bars) {
        for (float m : c) notes.push_back({voice, at, beatsPerChord, m, level});
        at += beatsPerChord;
    }
}

// Under play: an easy walking tune in F, eight bars.
Buffer PlayMusicClip() {
    std::vector<Note> n;
    Chords(n,
           {{65, 69, 72},
            {62, 65, 69},
            {58, 62, 65},
            {60, 64, 67},
            {65, 69, 72},
            {62, 65, 69},
            {58, 62, 65},
            {60, 64, 67}},
           Voice::Pad, 0.12f);
    // One root per bar, two octaves below the first note of that bar's chord above (65 and 41, 62
    // and 38), so chords and roots must be changed together.
    const float roots[] = {41, 38, 34, 36, 41, 38, 34, 36};
    for (int bar = 0; bar < 8; ++bar)
        for (int beat = 0; beat < 4; beat += 2)
            n.push_back(
                {Voice::Bass, static_cast<float>(bar * 4 + beat), 1.5f, roots[bar] + (beat == 2 ? 7.f : 0.f), 0.35f});
    const float tune[] = {72, 74, 76, 72, 74, 72, 69, 0, 70, 72, 74, 70, 72, 70, 67, 0,
                          69, 72, 77, 76, 74, 72, 74, 0, 70, 69, 67, 64, 65, 0,  0,  0};
    for (int i = 0; i < 32; ++i)
        if (tune[i] > 0) n.push_back({Voice::Pluck, static_cast<float>(i), 0.8f, tune[i], 0.3f});
    return Song(104.f, 8, n, 0.35f);
}

// On the title: slow bells over open chords.
Buffer TitleMusicClip() {
    std::vector<Note> n;
    Chords(n, {{60, 67, 76}, {57, 64, 72}, {53, 60, 69}, {55, 62, 71}}, Voice::Pad, 0.15f);
    const float bells[] = {79, 76, 72, 74, 76, 72, 69, 71};
    // Eight bells two beats apart fill the sixteen beats of the four bars.
    for (int i = 0; i < 8; ++i) n.push_back({Voice::Bell, static_cast<float>(i * 2), 1.5f, bells[i], 0.25f});
    for (int bar = 0; bar < 4; ++bar)
        n.push_back({Voice::Bass, static_cast<float>(bar * 4), 3.5f, std::array<float, 4>{36, 33, 29, 31}[bar], 0.3f});
    return Song(76.f, 4, n, 0.32f);
}

// On the end card: warm and settled, a plagal turn home.
Buffer EndMusicClip() {
    std::vector<Note> n;
    Chords(n, {{65, 69, 72}, {70, 74, 77}, {65, 69, 72}, {70, 74, 77}}, Voice::Pad, 0.15f);
    const float tune[] = {77, 76, 74, 72, 74, 72, 70, 69};
    for (int i = 0; i < 8; ++i) n.push_back({Voice::Pluck, static_cast<float>(i * 2), 1.6f, tune[i], 0.25f});
    for (int bar = 0; bar < 4; ++bar)
        n.push_back({Voice::Bass, static_cast<float>(bar * 4), 3.5f, bar % 2 ? 46.f : 41.f, 0.3f});
    return Song(84.f, 4, n, 0.32f);
}

Buffer Make(MeadowClip clip) {
    switch (clip) {
        case MeadowClip::Tap:
            return TapClip();
        case MeadowClip::Denied:
            return DeniedClip();
        case MeadowClip::Bleat:
            return BleatClip();
        case MeadowClip::Munch:
            return MunchClip();
        case MeadowClip::FullDing:
            return DingClip();
        case MeadowClip::Whoosh:
            return WhooshClip();
        case MeadowClip::TankDrop:
            return TankDropClip();
        case MeadowClip::Shears:
            return ShearsClip();
        case MeadowClip::Landing:
            return LandingClip();
        case MeadowClip::Splash:
            return SplashClip();
        case MeadowClip::WoolNote:
            return WoolNoteClip();
        case MeadowClip::CoinClink:
            return CoinClip();
        case MeadowClip::SheepBought:
            return SheepBoughtClip();
        case MeadowClip::Upgrade:
            return UpgradeClip();
        case MeadowClip::LandGrowing:
            return LandGrowingClip();
        case MeadowClip::TitleJingle:
            return TitleJingleClip();
        case MeadowClip::EndJingle:
            return EndJingleClip();
        case MeadowClip::PlayMusic:
            return PlayMusicClip();
        case MeadowClip::TitleMusic:
            return TitleMusicClip();
        case MeadowClip::EndMusic:
            return EndMusicClip();
        case MeadowClip::Count:
            break;
    }
    // Reached for Count or a value outside the enum: a 10 ms silent clip, so a caller still gets a
    // buffer that is not empty.
    return Silence(0.01f);
}
}  // namespace

const char* MeadowClipName(MeadowClip clip) {
    // Indexed by the enum's value, so the order must match MeadowClip. A clip added there without
    // a name here would leave a null entry. The names must also differ, because the sound bank
    // uses them as lookup keys.
    static constexpr const char* kNames[kMeadowClipCount] = {
        "meadow.tap",    "meadow.denied",    "meadow.bleat",        "meadow.munch",       "meadow.ding",
        "meadow.whoosh", "meadow.tank-drop", "meadow.shears",       "meadow.landing",     "meadow.splash",
        "meadow.wool",   "meadow.coin",      "meadow.sheep-bought", "meadow.upgrade",     "meadow.land-growing",
        "meadow.title",  "meadow.end",       "meadow.music-play",   "meadow.music-title", "meadow.music-end"};
    const int i = static_cast<int>(clip);
    return i >= 0 && i < kMeadowClipCount ? kNames[i] : "meadow.unknown";
}

MeadowClips MeadowSoundBank(Audio& audio) {
    MeadowClips clips{};
    for (int i = 0; i < kMeadowClipCount; ++i) {
        const auto clip = static_cast<MeadowClip>(i);
        const char* name = MeadowClipName(clip);
        // Looking first matters twice over: Make runs only on a miss, which spares the costly
        // synthesis, and the same name is not added to the service again.
        const Sound* s = audio.Find(name);
        if (!s) s = audio.Add(Sound{name, Make(clip), Mixer::kSampleRate});
        clips[static_cast<std::size_t>(i)] = s;
    }
    return clips;
}

}  // namespace meadow
