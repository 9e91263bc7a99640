/*
 * Chooses how costly the drawing may be, either as a fixed tier or, in Auto, by a governor fed
 * with frame times. AddFrameTime passes each time to QualityGovernor::AddFrame, which judges a
 * window of frames and moves at most one tier at a time. Mode, tier, version and governor live in
 * one static State that the Quality functions share, and the version rises when the tier changes.
 */
#include "engine/render/Quality.h"

#include <algorithm>

namespace meadow {

QualityGovernor::QualityGovernor(QualityTier start) : QualityGovernor(start, Settings{}) {}

QualityGovernor::QualityGovernor(QualityTier start, const Settings& settings) : _settings(settings), _tier(start) {
    // The window may not exceed the 256 entries of _window, since AddFrame writes there without a
    // check of its own.
    _settings.window = std::clamp(_settings.window, 1, 256);
    _settings.firstWindow = std::clamp(_settings.firstWindow, 1, _settings.window);
    _settings.farOverRun = std::max(1, _settings.farOverRun);
}

QualityTier QualityGovernor::AddFrame(double ms) {
    if (_hold > 0) {
        --_hold;
        return _tier;
    }
    _window[_filled++] = ms;
    // One frame at or under the limit resets the run. With the defaults, eight frames in a row
    // above 25 ms are needed.
    _farOver = ms > _settings.budgetMs * _settings.farOverAbove ? _farOver + 1 : 0;
    const int t = static_cast<int>(_tier);
    const bool farOver = _farOver >= _settings.farOverRun && t > 0;
    const int window = _judged ? _settings.window : _settings.firstWindow;
    if (_filled < window && !farOver) return _tier;
    const int filled = _filled;
    _filled = 0;
    _farOver = 0;
    _judged = true;
    // The median: a frame or two of a hitch does not move the tier.
    std::nth_element(_window, _window + filled / 2, _window + filled);
    // At the default budget of 16.67 ms, a median above 17.5 ms steps down and one below 10 ms
    // steps up; between them the tier stays.
    const double median = _window[filled / 2];
    int next = t;
    if ((farOver || median > _settings.budgetMs * _settings.downAbove) && t > 0) {
        ++_dropsFrom[t];
        next = t - 1;
    } else if (median < _settings.budgetMs * _settings.upBelow && t < 2 && _dropsFrom[t + 1] < 2) {
        next = t + 1;
    }
    if (next != t) {
        _tier = static_cast<QualityTier>(next);
        _hold = _settings.holdAfterChange;
        ++_changes;
    }
    return _tier;
}

namespace {
struct State {
    Quality::Mode mode = Quality::Mode::High;
    QualityTier tier = QualityTier::High;
    std::uint32_t version = 1;
    QualityGovernor governor{QualityTier::Medium};
};
State& Current() {
    static State s;
    return s;
}
} // namespace

std::optional<Quality::Mode> Quality::Parse(std::string_view text) {
    if (text == "low") return Mode::Low;
    if (text == "medium") return Mode::Medium;
    if (text == "high") return Mode::High;
    if (text == "auto") return Mode::Auto;
    return std::nullopt;
}

const char* Quality::Name(QualityTier tier) {
    switch (tier) {
    case QualityTier::Low: return "low";
    case QualityTier::Medium: return "medium";
    default: return "high";
    }
}

QualityLevel Quality::LevelOf(QualityTier tier) {
    switch (tier) {
    // Fields are filled in the order QualityLevel declares them, so a new field belongs at its
    // end.
    case QualityTier::Low: return {0.5f, 0.5f, 512, 2, 1, false};
    case QualityTier::Medium: return {0.85f, 0.75f, 768, 3, 1};
    default: return {1.f, 1.f, 0, 0, 4};
    }
}

void Quality::SetMode(Mode mode) {
    State& s = Current();
    s.mode = mode;
    QualityTier tier = QualityTier::High;
    if (mode == Mode::Auto) {
        // Auto starts in the middle and finds its way from the first frames.
        s.governor = QualityGovernor(QualityTier::Medium);
        tier = QualityTier::Medium;
    } else {
        tier = mode == Mode::Low ? QualityTier::Low : mode == Mode::Medium ? QualityTier::Medium : QualityTier::High;
    }
    if (tier != s.tier) ++s.version;
    s.tier = tier;
}

Quality::Mode Quality::mode() { return Current().mode; }
QualityTier Quality::tier() { return Current().tier; }
std::uint32_t Quality::version() { return Current().version; }

void Quality::AddFrameTime(double ms) {
    State& s = Current();
    if (s.mode != Mode::Auto) return;
    const QualityTier t = s.governor.AddFrame(ms);
    if (t != s.tier) {
        s.tier = t;
        ++s.version;
    }
}

} // namespace meadow
