/*
 * Replaces each unusable navigation build setting with its default and logs a diagnostic for it.
 * Validated works on a copy, so the caller's settings stay as they were.
 */
#include "engine/nav/NavBuildSettings.h"

#include <cmath>
#include <string>

#include "engine/core/Log.h"

namespace meadow {
namespace {

void Check(std::string_view owner, const char* field, float& value, float fallback, float lo, float hi) {
    // Both limits are allowed values. NaN and infinity fail here and take the fallback.
    if (std::isfinite(value) && value >= lo && value <= hi) return;
    Log::Diag(std::string(owner) + ": " + field + " " + std::to_string(value) + " is out of range [" +
              std::to_string(lo) + ", " + std::to_string(hi) + "]; using " + std::to_string(fallback));
    value = fallback;
}

} // namespace

NavBuildSettings NavBuildSettings::Validated(std::string_view owner) const {
    // A default-constructed object supplies the fallbacks, so the defaults are written only in the
    // header.
    const NavBuildSettings d;
    NavBuildSettings s = *this;
    // The lower limit is above zero because the builder divides by both cell sizes.
    Check(owner, "cellSize", s.cellSize, d.cellSize, 0.01f, 10.f);
    Check(owner, "cellHeight", s.cellHeight, d.cellHeight, 0.01f, 10.f);
    Check(owner, "agentRadius", s.agentRadius, d.agentRadius, 0.f, 50.f);
    Check(owner, "agentHeight", s.agentHeight, d.agentHeight, 0.01f, 100.f);
    Check(owner, "agentMaxClimb", s.agentMaxClimb, d.agentMaxClimb, 0.f, 100.f);
    Check(owner, "agentMaxSlope", s.agentMaxSlope, d.agentMaxSlope, 0.f, 89.f);
    if (s.tileSize < 16 || s.tileSize > 1024) {
        Log::Diag(std::string(owner) + ": tileSize " + std::to_string(s.tileSize) +
                  " is out of range [16, 1024]; using " + std::to_string(d.tileSize));
        s.tileSize = d.tileSize;
    }
    return s;
}

} // namespace meadow
