#pragma once
#include <cstdint>
#include <optional>

namespace meadow {

// The run's tallies of play: sheep shorn, wool collected and sold, coins earned and spent,
// sheep bought, upgrades, and when the first shear, the first sheep bought and the first upgrade
// happened (game
// time). Each class bumps them where its event happens; nothing reads them in play. They are
// the run's, not the save's: a run counts from zero, across scene reloads.
class GameStats {
public:
    struct Tally {
        std::int64_t sheepShorn = 0;
        std::int64_t woolCollected = 0;
        std::int64_t woolSold = 0;
        std::int64_t coinsEarned = 0;
        std::int64_t coinsSpent = 0;
        std::int64_t sheepBought = 0;
        std::int64_t upgrades = 0;
        std::optional<double> firstShearSeconds;
        std::optional<double> firstUpgradeSeconds;
        // The first sheep bought.
        std::optional<double> firstPurchaseSeconds;
    };

    static const Tally& current();
    static void Reset();

    // A sheep's wool came off in a machine.
    static void SheepShorn();
    // The shepherd took `wool` units from the shaving machine.
    static void WoolCollected(int wool);
    // `wool` units went over the wool store's counter for `coins`.
    static void WoolSold(int wool, int coins);
    static void SheepBought(int cost);
    static void Upgraded(int cost);
};

}  // namespace meadow
