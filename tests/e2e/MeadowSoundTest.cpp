#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/Services.h"
#include "engine/audio/Audio.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "scenes/meadow/MeadowSound.h"
#include "src/game/GameManager.h"
#include "src/game/UpgradeableObject.h"
#include "src/herd/Sheep.h"
#include "src/herd/SheepManager.h"
#include "src/land/House.h"
#include "src/herd/DummySheep.h"
#include "src/wool/ShavingMachine.h"
#include "tests/e2e/MeadowTestKit.h"

namespace meadow {
namespace {

using test::MeadowWorld;

constexpr int kFrame = 800;  // samples of a 1/60 s frame at 48 kHz

// Mixes each frame's samples at its end, as the application does without a device.
class AudioPump : public Component {
public:
    Audio* audio = nullptr;
    void LateUpdate() override { audio->MixFrames(kFrame); }
};

// The meadow with a frame-mixed sound service whose whole mix, from the very first frame, is
// kept to be read. Built with the music switched off unless `music` says otherwise, so a
// scene without events is silent.
struct HeardMeadow {
    struct Played {
        std::string clip;
        PlayParams params;
        int frame;  // the frame whose samples it starts in
    };
    Audio audio{Audio::Output::Frames};
    std::vector<Played> played;
    std::unique_ptr<MeadowWorld> m;

    explicit HeardMeadow(const std::function<void(SaveStore&)>& prepare = {}, bool music = false) {
        audio.KeepMix(true);
        audio.SetPlayObserver([this](const Sound& s, const PlayParams& p) { played.push_back({s.name, p, frames()}); });
        m = std::make_unique<MeadowWorld>([&](SaveStore& s) {
            Services::SetAudio(&audio);
            if (!music) s.SetInt("music_on", 0);
            if (prepare) prepare(s);
            // In before the meadow, so its first frame is heard too.
            Scene::active()->CreateObject("Audio Pump")->AddComponent<AudioPump>([&](AudioPump& p) {
                p.audio = &audio;
            });
        });
    }

    MeadowWorld& world() { return *m; }
    template <class T>
    T* Find() {
        return m->Find<T>();
    }
    int frames() const { return static_cast<int>(audio.keptMix().size() / (2 * kFrame)); }
    // Mean square of both channels over frames [from, to).
    double Energy(int from, int to) const {
        const auto& pcm = audio.keptMix();
        from = std::max(from, 0);
        to = std::min(to, frames());
        double e = 0.0;
        for (std::size_t i = static_cast<std::size_t>(from) * 2 * kFrame; i < static_cast<std::size_t>(to) * 2 * kFrame;
             ++i)
            e += (pcm[i] / 32768.0) * (pcm[i] / 32768.0);
        return to > from ? e / ((to - from) * 2.0 * kFrame) : 0.0;
    }
    bool Silent(int from, int to) const {
        const auto& pcm = audio.keptMix();
        const auto first = pcm.begin() + static_cast<std::ptrdiff_t>(std::max(from, 0)) * 2 * kFrame;
        const auto last = pcm.begin() + static_cast<std::ptrdiff_t>(std::min(to, frames())) * 2 * kFrame;
        return std::all_of(first, last, [](std::int16_t x) { return x == 0; });
    }
    Button* ButtonNamed(const std::string& name) {
        for (Button* b : m->w.scene().FindObjectsOfType<Button>(true))
            if (b->gameObject().name == name) return b;
        return nullptr;
    }
    Button* PanelButton(const std::string& panel) {
        for (DisplayBase* d : m->w.scene().FindObjectsOfType<DisplayBase>(true))
            if (d->gameObject().name == panel) return d->gameObject().GetComponentInChildren<Button>(true);
        return nullptr;
    }
    // Any object by name, inactive ones too.
    GameObject* Named(const std::string& name) {
        std::vector<Transform*> open;
        for (GameObject* g : m->w.scene().roots()) open.push_back(&g->transform());
        while (!open.empty()) {
            Transform* t = open.back();
            open.pop_back();
            if (t->gameObject().name == name) return &t->gameObject();
            open.insert(open.end(), t->children().begin(), t->children().end());
        }
        return nullptr;
    }
    Vec3 PlaceOf(const std::string& name) {
        if (GameObject* g = Named(name)) return g->transform().position();
        ADD_FAILURE() << "no object " << name;
        return Vec3::zero();
    }
    Sheep* FirstSheep() { return Find<SheepManager>()->sheep().front().get(); }
    // A sheep that stays where it is put, full or hungry.
    Sheep* PlaceSheep(Vec3 at, bool full) {
        Sheep* s = FirstSheep();
        s->SetInterestTarget(&s->transform());
        s->Show(at, Quat::identity(), full);
        return s;
    }
    void QuietHerd() { Find<MeadowSound>()->herdVoices = false; }
    std::vector<Played> Of(const std::string& clip) const {
        std::vector<Played> found;
        for (const Played& p : played)
            if (p.clip == clip) found.push_back(p);
        return found;
    }
};

// Each moment of play is heard within a frame of it: energy in the two frames from the one it
// happened in, with a new sound of the row's category started by then, and (the music off,
// the herd quiet) digital silence in the half second before its cause. A row's `cause` sets
// it going, and `happened` tells when it came about.
TEST(MeadowSoundTest, EachEventIsHeardWithinAFrame) {
    struct Case {
        const char* what;
        std::function<void(SaveStore&)> save;
        std::function<void(HeardMeadow&)> setUp;  // before the quiet half second
        std::function<void(HeardMeadow&)> cause;
        std::function<bool(HeardMeadow&)> happened;
        SoundCategory category;
        int maxFrames;
    };
    auto noSheep = [](SaveStore& s) { s.SetInt("sheep", 0); };
    auto oneSheep = [](SaveStore& s) { s.SetInt("sheep", 1); };
    auto rich = [](SaveStore& s) {
        s.SetInt("sheep", 0);
        s.SetInt("coins", 100000);
    };
    auto none = [](HeardMeadow&) {};
    auto atOnce = [](HeardMeadow&) { return true; };
    const Vec3 bySucker{4.5f, 0.f, -3.f};
    const Vec3 belowWasher{-3.4f, 0.f, -12.5f};
    auto suckerSheep = [=](HeardMeadow& h) { h.PlaceSheep(bySucker, true); };
    auto loaded = std::make_shared<bool>(false);
    const std::vector<Case> cases = {
        {"a tap on a button", noSheep, none, [](HeardMeadow& h) { h.ButtonNamed("Vibration Button")->Click(); }, atOnce,
         SoundCategory::Ui, 1},
        {"a tap on a price out of reach",
         [](SaveStore& s) {
             s.SetInt("sheep", 1);  // none would make the next one free
             s.SetInt("coins", 0);
         },
         [](HeardMeadow& h) { h.world().WalkTo(h.PlaceOf("Sheep Store Zone")); },
         [](HeardMeadow& h) {
             Button* buy = h.PanelButton("Sheep Store Panel");
             ASSERT_TRUE(buy && buy->gameObject().activeInHierarchy()) << "the store's panel is up";
             ASSERT_FALSE(buy->IsInteractable()) << "no coins for a sheep";
             h.world().input.Tap(RectTransform::Of(buy->gameObject()).screenRect().center());
         },
         atOnce, SoundCategory::Ui, 1},
        {"a sheep gets full", oneSheep,
         [](HeardMeadow& h) {
             h.PlaceSheep({0.f, 0.f, -20.f}, false);
         },
         [](HeardMeadow& h) { h.FirstSheep()->AddFood(1e6f); }, [](HeardMeadow& h) { return h.FirstSheep()->isFull(); },
         SoundCategory::Effects, 300},
        {"the sucker takes a sheep", oneSheep, none, suckerSheep,
         [](HeardMeadow& h) { return !h.FirstSheep()->gameObject().activeSelf(); }, SoundCategory::Effects, 120},
        {"it drops into the tank", oneSheep, none, suckerSheep,
         [](HeardMeadow& h) { return h.Find<ShavingMachine>()->currentWool() > 0; }, SoundCategory::Effects, 300},
        {"its wool comes off", oneSheep, none, suckerSheep,
         [](HeardMeadow& h) {
             for (DummySheep* d : h.world().w.scene().FindObjectsOfType<DummySheep>())
                 if (d->_wool && !d->_wool->activeSelf()) return true;
             return false;
         },
         SoundCategory::Effects, 300},
        {"it lands back on the meadow", oneSheep, none, suckerSheep,
         [hidden = std::make_shared<bool>(false)](HeardMeadow& h) {
             const bool shown = h.FirstSheep()->gameObject().activeSelf();
             if (!shown) *hidden = true;
             return *hidden && shown;
         },
         SoundCategory::Effects, 600},
        {"the washer's jump comes down in the water", oneSheep, none,
         [=](HeardMeadow& h) { h.PlaceSheep(belowWasher, true); },
         [taken = std::make_shared<int>(-1)](HeardMeadow& h) {
             if (*taken < 0 && !h.FirstSheep()->gameObject().activeSelf()) *taken = h.frames();
             return *taken >= 0 && h.frames() - *taken >= 78;  // the jump takes 1.3 s
         },
         SoundCategory::Effects, 300},
        {"wool is collected", noSheep, [](HeardMeadow& h) { h.Find<ShavingMachine>()->AddWool(5.f); },
         [](HeardMeadow& h) { h.world().WalkTo(h.PlaceOf("Shaving Machine Zone")); },
         [](HeardMeadow& h) { return h.world().shepherd().woolDisplay->value() > 0; }, SoundCategory::Effects, 1},
        {"wool is sold",
         [](SaveStore& s) {
             s.SetInt("sheep", 0);
             s.SetInt("wool", 12);
         },
         [](HeardMeadow& h) { h.world().WalkTo(h.PlaceOf("Wool Store Zone")); },
         [](HeardMeadow& h) { h.PanelButton("Wool Store Panel")->Click(); },
         [](HeardMeadow& h) { return h.world().shepherd().woolDisplay->value() == 0; }, SoundCategory::Effects, 1},
        {"a sheep is bought", rich, [](HeardMeadow& h) { h.world().WalkTo(h.PlaceOf("Sheep Store Zone")); },
         [](HeardMeadow& h) { h.PanelButton("Sheep Store Panel")->Click(); },
         [](HeardMeadow& h) { return h.Find<SheepManager>()->SheepCount() == 1; }, SoundCategory::Effects, 1},
        {"the house grows the land", rich, none, [](HeardMeadow& h) { h.Find<House>()->_upgradeable->TryUpgrade(); },
         [](HeardMeadow& h) { return h.Find<House>()->_upgradeable->level() == 1; }, SoundCategory::Effects, 1},
        {"the day ends", noSheep, none, [](HeardMeadow& h) { h.world().game().EndGame(true); },
         [](HeardMeadow& h) { return h.world().ui().endGameMenu->gameObject().activeSelf(); }, SoundCategory::Effects,
         1},
        {"a new day's title comes up", noSheep, [](HeardMeadow& h) { h.world().game().EndGame(true); },
         [loaded](HeardMeadow& h) {
             h.world().game().onGameLoad.AddListener([loaded] { *loaded = true; });
             h.world().game().RestartGame();
         },
         [loaded](HeardMeadow&) { return *loaded; }, SoundCategory::Effects, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeardMeadow h(c.save);
        h.QuietHerd();
        c.setUp(h);
        // Long enough for the load's jingle and anything the set-up started to die away.
        h.world().w.Advance(2.5);
        const int before = h.frames();
        EXPECT_TRUE(h.Silent(before - 30, before)) << "the scene was quiet before";
        const std::int64_t started = h.audio.played(c.category);
        c.cause(h);
        int frame = -1;
        for (int i = 0; i <= c.maxFrames; ++i) {
            if (c.happened(h)) {
                frame = h.frames() - 1;
                break;
            }
            h.world().w.Step();
        }
        ASSERT_GE(frame, 0) << "it never happened";
        h.world().w.Step(2);
        EXPECT_GT(h.audio.played(c.category), started);
        EXPECT_GT(h.Energy(frame, frame + 2), 1e-6) << "heard at once";
    }
}

// The two saved switches over a run with taps, an upgrade and the music's moods: SOUND
// silences the effects and the taps, MUSIC the music, each from the first frame, and the
// vibration switch is left alone.
TEST(MeadowSoundTest, SavedSwitchesSilenceTheirSoundsFromTheFirstFrame) {
    struct Case {
        int sound, music;  // saved values; -1: nothing saved
        bool effectsHeard, musicHeard;
    };
    const std::vector<Case> cases = {
        {-1, -1, true, true}, {1, 0, true, false}, {0, 1, false, true}, {0, 0, false, false}, {7, 1, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "sound " << c.sound << ", music " << c.music);
        HeardMeadow h(
            [&](SaveStore& s) {
                s.SetInt("sheep", 0);
                s.SetInt("coins", 100000);
                if (c.sound >= 0) s.SetInt("sound_on", c.sound);
                if (c.music >= 0) s.SetInt("music_on", c.music);
            },
            true);
        h.ButtonNamed("End Day Button")->Click();
        h.world().w.Advance(0.5);
        h.Find<House>()->_upgradeable->TryUpgrade();
        h.world().w.Advance(1.5);
        EXPECT_EQ(h.audio.played(SoundCategory::Effects) > 0, c.effectsHeard);
        EXPECT_EQ(h.audio.played(SoundCategory::Ui) > 0, c.effectsHeard);
        EXPECT_EQ(h.audio.played(SoundCategory::Music) > 0, c.musicHeard);
        EXPECT_EQ(h.Silent(0, h.frames()), !c.effectsHeard && !c.musicHeard);
        if (c.musicHeard) {
            EXPECT_GT(h.Energy(0, 60), 1e-6) << "the title's music from the start";
        }
        EXPECT_EQ(h.world().w.saves().GetInt("vibration_on", -1), -1);
    }
}

// Switched off on the in-game menu, both stay off through a restart of the game: the next
// run reads them back and is silent from its first frame, with the OFF labels shown.
TEST(MeadowSoundTest, SwitchesPersistThroughARestart) {
    std::vector<std::pair<std::string, int>> saved;
    {
        HeardMeadow first({}, true);
        first.world().input.Tap({270.f, 300.f});  // past the title
        for (const char* name : {"Sound Button", "Music Button"}) first.ButtonNamed(name)->Click();
        first.world().w.Step();
        for (const char* key : {"sound_on", "music_on"}) {
            EXPECT_EQ(first.world().w.saves().GetInt(key, -1), 0) << key << " saved at once";
            saved.emplace_back(key, first.world().w.saves().GetInt(key, -1));
        }
        const int off = first.frames();
        first.world().w.Advance(2.0);
        EXPECT_TRUE(first.Silent(off + 2, first.frames())) << "the music faded out and nothing new started";
    }
    HeardMeadow next(
        [&](SaveStore& s) {
            for (const auto& [key, value] : saved) s.SetInt(key, value);
        },
        true);
    next.ButtonNamed("Vibration Button")->Click();
    next.world().w.Advance(1.0);
    EXPECT_TRUE(next.Silent(0, next.frames()));
    for (const char* off : {"Sound Off", "Music Off"}) {
        GameObject* label = next.Named(off);
        EXPECT_TRUE(label && label->activeSelf()) << off;
    }
    // Turning sound back on is confirmed with a tap.
    const std::int64_t taps = next.audio.played(SoundCategory::Ui);
    next.ButtonNamed("Sound Button")->Click();
    EXPECT_EQ(next.audio.played(SoundCategory::Ui), taps + 1);
}

// The music follows the screen: title, play, end card, each its own loop, handed over by a
// crossfade with no gap of silence between them.
TEST(MeadowSoundTest, MusicCrossfadesBetweenMoods) {
    HeardMeadow h([](SaveStore& s) { s.SetInt("sheep", 0); }, true);
    MeadowSound* sound = h.Find<MeadowSound>();
    EXPECT_EQ(sound->mood(), MeadowSound::Mood::Title);
    const int start = h.frames();
    h.world().input.Tap({270.f, 300.f});
    h.world().w.Advance(2.0);
    EXPECT_EQ(sound->mood(), MeadowSound::Mood::Play);
    h.world().game().EndGame(true);
    h.world().w.Advance(2.0);
    EXPECT_EQ(sound->mood(), MeadowSound::Mood::End);
    EXPECT_EQ(h.audio.played(SoundCategory::Music), 3) << "one loop per mood";
    for (int f = start; f < h.frames(); f += 3) ASSERT_GT(h.Energy(f, f + 3), 1e-7) << "a gap at frame " << f;
}

// Sounds from the world come from where they are on screen: the sucker stands right of the
// shepherd's start and the washer to the left, and the far one is quieter.
TEST(MeadowSoundTest, WorldSoundsArePannedAndAttenuatedByTheirPlaceOnScreen) {
    struct Case {
        const char* what;
        Vec3 sheepAt;
        const char* clip;
        float minPan, maxPan;
    };
    const std::vector<Case> cases = {{"the sucker, on the right", {4.5f, 0.f, -3.f}, "meadow.whoosh", 0.15f, 0.8f},
                                     {"the washer, on the left", {-3.4f, 0.f, -12.5f}, "meadow.splash", -0.8f, -0.15f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeardMeadow h([](SaveStore& s) { s.SetInt("sheep", 1); });
        h.QuietHerd();
        h.PlaceSheep(c.sheepAt, true);
        h.world().w.Advance(3.0);
        const auto plays = h.Of(c.clip);
        ASSERT_EQ(plays.size(), 1u);
        EXPECT_GE(plays[0].params.pan, c.minPan);
        EXPECT_LE(plays[0].params.pan, c.maxPan);
    }
    // The same landing thump on screen and well off it.
    float onScreen = 0.f, offScreen = 0.f;
    for (float* volume : {&onScreen, &offScreen}) {
        HeardMeadow h([](SaveStore& s) { s.SetInt("sheep", 0); });
        const Vec3 at = volume == &onScreen ? Vec3{0.f, 0.f, -6.f} : Vec3{60.f, 0.f, -6.f};
        SoundCues::Raise(SoundCue::Landing, at);
        ASSERT_EQ(h.Of("meadow.landing").size(), 1u);
        *volume = h.Of("meadow.landing")[0].params.volume;
    }
    EXPECT_LT(offScreen, onScreen * 0.5f);
}

// Rewards count out loud: one note per flying wool icon, each higher than the last, and one
// clink per flying coin.
TEST(MeadowSoundTest, EachFlyingIconHasItsNote) {
    HeardMeadow h([](SaveStore& s) {
        s.SetInt("sheep", 0);
        s.SetInt("wool", 0);
    });
    h.Find<ShavingMachine>()->AddWool(5.f);
    h.world().WalkTo(h.PlaceOf("Shaving Machine Zone"));
    h.world().w.Advance(1.0);
    const auto notes = h.Of("meadow.wool");
    ASSERT_EQ(notes.size(), 3u) << "three wool icons fly";
    for (std::size_t i = 1; i < notes.size(); ++i) {
        EXPECT_GT(notes[i].params.pitch, notes[i - 1].params.pitch * 1.05f) << "rising";
        EXPECT_GE(notes[i].frame - notes[i - 1].frame, 5) << "one per icon, as it leaves";
    }
    h.world().WalkTo(h.PlaceOf("Wool Store Zone"));
    h.PanelButton("Wool Store Panel")->Click();
    h.world().w.Advance(1.0);
    EXPECT_EQ(h.Of("meadow.coin").size(), 3u);
}

// The herd is heard now and then, never as a chorus: over a minute with every sheep on screen
// a handful of bleats, each alone; munches quiet and spaced out however many sheep eat.
TEST(MeadowSoundTest, TheHerdBleatsNowAndThenAndMunchesQuietly) {
    HeardMeadow h([](SaveStore& s) { s.SetInt("sheep", 8); });
    const MeadowSound* sound = h.Find<MeadowSound>();
    h.world().w.Advance(60.0);
    const auto bleats = h.Of("meadow.bleat");
    EXPECT_GE(bleats.size(), static_cast<std::size_t>(60.f / sound->bleatEveryMax) - 1);
    EXPECT_LE(bleats.size(), static_cast<std::size_t>(60.f / sound->bleatEveryMin) + 1);
    for (std::size_t i = 1; i < bleats.size(); ++i)
        EXPECT_GE(bleats[i].frame - bleats[i - 1].frame, static_cast<int>(sound->bleatEveryMin * 60.f) - 1);
    const auto munches = h.Of("meadow.munch");
    ASSERT_GT(munches.size(), 5u) << "the herd grazed";
    for (std::size_t i = 1; i < munches.size(); ++i)
        EXPECT_GE(munches[i].frame - munches[i - 1].frame, static_cast<int>(sound->munchEvery * 60.f) - 1);
    for (const auto& m : munches) EXPECT_LE(m.params.volume, 0.25f);
}

}  // namespace
}  // namespace meadow
