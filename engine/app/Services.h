#pragma once

namespace meadow {

class SaveStore;
class Haptics;
class Analytics;
class Audio;

// The process-wide services game code calls: saves, haptics, analytics, sound. The application
// shell (or a test world) installs them; until then safe do-nothing ones answer, and the
// save store is an in-memory one; the fallback sound service only counts what is played.
class Services {
public:
    static SaveStore& save();
    static Haptics& haptics();
    static Analytics& analytics();
    static Audio& audio();

    static void SetSave(SaveStore* store);
    static void SetHaptics(Haptics* haptics);
    static void SetAnalytics(Analytics* analytics);
    static void SetAudio(Audio* audio);
    static void Reset();
};

} // namespace meadow
