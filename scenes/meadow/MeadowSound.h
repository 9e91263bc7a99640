#pragma once
#include <cstdint>
#include <random>
#include <vector>

#include "engine/audio/Mixer.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "scenes/meadow/MeadowSounds.h"
#include "src/core/SoundCue.h"

namespace meadow {

class Button;
class DisplayBase;
class GameManager;
class SheepManager;
struct MeadowMenus;
class Scene;

// The meadow's sound: listens to the game's events, cues and buttons and plays the clips of
// MeadowSoundBank through the sound service, and keeps one music loop going whose mood
// follows the screen (title, play, end card). It only listens: nothing in play depends on it,
// and its own random numbers never touch the game's.
class MeadowSound : public Component {
public:
    // Set by the scene
    Ref<DisplayBase> mainMenu;
    Ref<DisplayBase> endGameMenu;
    Ref<GameManager> game;
    Ref<SheepManager> herd;

    // Seconds between bleats, and between munches at most.
    float bleatEveryMin = 3.5f;
    float bleatEveryMax = 8.f;
    float munchEvery = 0.4f;
    // Bleats and munches; off leaves the machines, rewards, music and taps as they are.
    bool herdVoices = true;

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    enum class Mood : std::uint8_t { Title, Play, End };
    Mood mood() const;

private:
    struct Placed {
        float pan = 0.f;
        float gain = 1.f;
        bool inView = true;
    };
    static Placed Place(Vec3 where);
    void Play(MeadowClip clip, SoundCategory category, float volume, float pitch = 1.f, float pan = 0.f);
    void PlayAt(MeadowClip clip, Vec3 where, float volume, float pitch = 1.f);
    void OnCue(SoundCue cue, Vec3 where);
    void FollowMood();
    void MaybeBleat();
    void DeniedTaps();
    float Uniform(float a, float b);

    MeadowClips _clips{};
    std::vector<Ref<Button>> _buttons;
    std::vector<Vec3> _inView;
    std::mt19937 _random;
    float _nextBleat = 0.f;
    float _lastMunch = -1e9f;
    float _lastWoolNote = -1e9f;
    int _woolStep = 0;
    std::int64_t _sheepBought = 0;
    bool _listening = false;
    bool _seen = false;
    Mood _candidate = Mood::Title;
    float _candidateSince = 0.f;
};

// Adds the meadow's sound and its two switches (SOUND over effects and taps, MUSIC over the
// music) to the scene, wired to the menu's buttons.
void BuildMeadowSound(Scene& scene, const MeadowMenus& menus);

}  // namespace meadow
