/*
 * Keeps one tally for the whole process, which the event methods add to and Reset replaces with an
 * empty one. The three first-time stamps are written once and then left alone until a reset.
 */
#include "src/game/GameStats.h"

#include "engine/time/Time.h"

namespace meadow {

namespace {
GameStats::Tally& T() {
    static GameStats::Tally t;
    return t;
}
}  // namespace

const GameStats::Tally& GameStats::current() { return T(); }

void GameStats::Reset() { T() = Tally{}; }

void GameStats::SheepShorn() {
    ++T().sheepShorn;
    // Tests whether a time is present, not its value, so a stamp of 0.0 also counts.
    if (!T().firstShearSeconds) T().firstShearSeconds = Time::timeAsDouble();
}

void GameStats::WoolCollected(int wool) { T().woolCollected += wool; }

void GameStats::WoolSold(int wool, int coins) {
    T().woolSold += wool;
    T().coinsEarned += coins;
}

void GameStats::SheepBought(int cost) {
    ++T().sheepBought;
    T().coinsSpent += cost;
    if (!T().firstPurchaseSeconds) T().firstPurchaseSeconds = Time::timeAsDouble();
}

void GameStats::Upgraded(int cost) {
    ++T().upgrades;
    T().coinsSpent += cost;
    if (!T().firstUpgradeSeconds) T().firstUpgradeSeconds = Time::timeAsDouble();
}

}  // namespace meadow
