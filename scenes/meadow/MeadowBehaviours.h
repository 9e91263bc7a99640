#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "src/game/GameStats.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Ref.h"
#include "engine/tween/Tween.h"

namespace meadow {

class Animator;
class DisplayBase;
class House;
class Interactable;
class SheepManager;
class Transform;
class RectTransform;
class Text;
class UpgradeableObject;
class NavMeshAgent;
class ParticleSystem;

// Owns the meadow's templates, so they live exactly as long as the scene that uses them.
class MeadowPrefabs : public Component {
public:
    const Prefab* Add(std::unique_ptr<Prefab> prefab) {
        _prefabs.push_back(std::move(prefab));
        return _prefabs.back().get();
    }

private:
    std::vector<std::unique_ptr<Prefab>> _prefabs;
};

// Feeds a walker's pace to its walk cycle: 0 standing, 1 at `fullPace` metres per second.
class WalkPace : public Component {
public:
    // Set by the scene
    Ref<NavMeshAgent> agent;
    Ref<Animator> animator;
    float fullPace = 1.5f;

    void Update() override;
};

// Gives the grass on its object the quality tier's share of blades (and, when the tier sets
// one, its most segments a near blade), every frame, on either render path.
class GrassQuality : public Component {
public:
    void LateUpdate() override;

private:
    int _tunedSegments = -1;  // the grass's own, read the first time
};

// The title screen goes at the first tap on it; when the game is not running yet (after a
// restart) that tap also starts it. Wired to the title's full-screen button.
class TapToPlay : public Component {
public:
    // Set by the scene
    Ref<DisplayBase> menu;

    void Play();
};

// The day on the end card: how long it lasted and what it brought, counted from the start of
// the day.
class DaySummary : public Component {
public:
    // Set by the scene
    Ref<Text> text;

    void BeginDay();
    void EndDay();
    // The card's text for a day of `seconds` with these tallies.
    static std::string Describe(double seconds, const GameStats::Tally& day);

private:
    double _startSeconds = 0.0;
    GameStats::Tally _atStart;
};

// A tap on a button that cannot be used yet still gets an answer: the button shakes from
// side to side and the phone gives the failure pattern.
class RefusalShake : public Component {
public:
    // Set by the scene
    Ref<RectTransform> target;
    float duration = 0.35f;
    float strength = 14.f;  // canvas units

    void Answer();
    bool shaking() const;

private:
    Tween _shake;
    Vec2 _home;
};

// Escape (a phone's back key) pauses a running day: game time stops and the pause screen
// shows; Escape again or a tap on the screen goes on. Not over the title or the end card.
class PauseOnBack : public Component {
public:
    // Set by the scene
    Ref<DisplayBase> menu;

    bool paused() const { return _paused; }
    void Pause();
    void Resume();

    void Update() override;
    void OnDestroy() override;

private:
    bool _paused = false;
    float _scaleBefore = 1.f;
};

// A shorn sheep thrown from a machine may come down beyond the fence, where no walkable
// ground is and it would stand for ever: every frame, a sheep found beyond the fence is put
// back on the nearest point of the meadow `margin` inside it.
class KeepHerdInside : public Component {
public:
    // Set by the scene
    Ref<SheepManager> herd;
    Ref<House> house;
    float margin = 0.6f;

    // The nearest point of the meadow (x from -size.x/2 to size.x/2, z from -size.y to 0,
    // less the margin) to `p`.
    static Vec3 Inside(Vec3 p, Vec2 size, float margin);
    int returned() const { return _returned; }

    void Update() override;

private:
    int _returned = 0;
};

// A purchase or an upgrade celebrates: the building bounces, confetti bursts over it and the
// phone gives the success pattern.
class Celebration : public Component {
public:
    // Set by the scene
    Ref<Transform> building;
    std::vector<Ref<ParticleSystem>> confetti;  // each bursts `confettiEach` pieces
    int confettiEach = 24;

    void Play();
    int played() const { return _played; }
    // Confetti pieces still in the air.
    int confettiAlive() const;

private:
    Tween _bounce;
    Vec3 _scale{1.f, 1.f, 1.f};
    bool _scaleKept = false;
    int _played = 0;
};

// The buildings' panels: each shows while the shepherd stands in its zone, but none over the
// title or the end card, so ending or restarting a day closes them all and the first tap of
// a day opens the one he stands in. An upgrade's price is weighed afresh each time its panel
// opens, since the coins changed elsewhere.
class PanelKeeper : public Component {
public:
    // Set by the scene: screens besides the title and the end card that no panel goes over.
    std::vector<Ref<DisplayBase>> covers;

    void Add(Interactable* zone, DisplayBase* panel, UpgradeableObject* upgrade = nullptr);
    void Update() override;

private:
    struct Entry {
        Ref<Interactable> zone;
        Ref<DisplayBase> panel;
        Ref<UpgradeableObject> upgrade;
    };
    std::vector<Entry> _entries;
};

} // namespace meadow
