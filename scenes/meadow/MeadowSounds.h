#pragma once
#include <array>
#include <cstdint>

namespace meadow {

class Audio;
struct Sound;

// Every clip the meadow plays, made here in code: short effects and three music loops.
enum class MeadowClip : std::uint8_t {
    Tap,
    Denied,
    Bleat,
    Munch,
    FullDing,
    Whoosh,
    TankDrop,
    Shears,
    Landing,
    Splash,
    WoolNote,
    CoinClink,
    SheepBought,
    Upgrade,
    LandGrowing,
    TitleJingle,
    EndJingle,
    PlayMusic,
    TitleMusic,
    EndMusic,
    Count
};
inline constexpr int kMeadowClipCount = static_cast<int>(MeadowClip::Count);
const char* MeadowClipName(MeadowClip clip);

using MeadowClips = std::array<const Sound*, kMeadowClipCount>;

// The clips in `audio`, synthesised into it on the first call for that service and found
// again on later calls (a scene reload does not make them again).
MeadowClips MeadowSoundBank(Audio& audio);

}  // namespace meadow
