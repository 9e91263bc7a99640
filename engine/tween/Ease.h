#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace meadow {

// The standard easing curves. Each maps progress 0..1 to 0..1 (Back and Elastic overshoot
// on the way); tweens default to OutQuad.
enum class Ease : std::uint8_t {
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InBack, OutBack, InOutBack,
    InElastic, OutElastic, InOutElastic,
    InBounce, OutBounce, InOutBounce,
};

inline constexpr int kEaseCount = static_cast<int>(Ease::InOutBounce) + 1;

// Progress t is clamped to 0..1; the curve gives exactly 0 at 0 and exactly 1 at 1.
float EaseValue(Ease ease, float t);

// "InOutSine"; every curve has one.
std::string_view EaseName(Ease ease);

// Accepts the standard name in any case, with or without separators: "InExpo", "in-expo",
// "in_expo", "inexpo". Nothing for an unknown name.
std::optional<Ease> EaseFromName(std::string_view name);

} // namespace meadow
