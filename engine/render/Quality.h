#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace meadow {

// How much the drawing costs: the scene's resolution against the screen's, how many grass
// blades a point grows (a share of the most the grass allows), the most segments a blade may
// have, the sun's shadow map size and how many lookups soften its edges.
enum class QualityTier { Low, Medium, High };

struct QualityLevel {
    float renderScale = 1.f;    // the scene's pixels per screen pixel, each way (the UI stays sharp)
    float bladeDensity = 1.f;   // share of the grass's blades per point
    int shadowResolution = 0;   // the most the shadow map may have a side; 0: the light's own
    int bladeSegments = 0;      // segments a blade may have at most; 0: the grass's own
    int shadowTaps = 4;         // filtered shadow-map lookups a shaded pixel makes (1 or 4)
    bool movingShadows = true;  // whether what moves casts a shadow (what keeps still always does)
};

// Picks the tier from measured frame times, one step at a time, with hysteresis: a tier is
// left downwards when the frames of a whole window run over the budget, and upwards only
// when they run well under it; a tier the governor had to leave twice is not tried again,
// so a device that cannot hold it settles one below at a steady rate.
class QualityGovernor {
public:
    struct Settings {
        double budgetMs = 1000.0 / 60.0;
        int window = 90;          // frames judged together
        double downAbove = 1.05;  // of the budget, the window's median that steps down
        double upBelow = 0.6;     // of the budget, the window's median that steps up
        int holdAfterChange = 120;  // frames ignored after a change, while caches refill
        // The first window is shorter: a device that cannot hold the starting tier leaves it
        // within half a second rather than spending its first seconds over the budget.
        int firstWindow = 30;
        // Frames in a row this far over the budget step down at once, whatever the window
        // holds: a tier the device cannot come near is left after a few frames, not a window.
        int farOverRun = 8;
        double farOverAbove = 1.5;
    };
    explicit QualityGovernor(QualityTier start = QualityTier::Medium);
    QualityGovernor(QualityTier start, const Settings& settings);

    // One frame's work in milliseconds; returns the tier for the next frame.
    QualityTier AddFrame(double ms);
    QualityTier tier() const { return _tier; }
    int changes() const { return _changes; }

private:
    Settings _settings;
    QualityTier _tier;
    double _window[256] = {};
    int _filled = 0;
    int _farOver = 0;
    int _hold = 0;
    int _changes = 0;
    bool _judged = false;
    int _dropsFrom[3] = {0, 0, 0};
};

// The run's quality: a fixed tier, or `Auto`, where a governor moves the tier with the frame
// times the application reports. Systems read level() when they draw and compare version()
// to notice a change.
class Quality {
public:
    enum class Mode { Low, Medium, High, Auto };
    static std::optional<Mode> Parse(std::string_view text);
    static const char* Name(QualityTier tier);
    static QualityLevel LevelOf(QualityTier tier);

    static void SetMode(Mode mode);
    static Mode mode();
    static QualityTier tier();
    static QualityLevel level() { return LevelOf(tier()); }
    // Bumped on every change of tier.
    static std::uint32_t version();
    // One frame's work in milliseconds (only `Auto` acts on it).
    static void AddFrameTime(double ms);
};

} // namespace meadow
