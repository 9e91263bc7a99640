#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "src/game/GameManager.h"
#include "src/game/LoadTargets.h"
#include "src/game/NumberDisplay.h"

namespace meadow::test {

// Small stand-ins for the classes the load drives, each writing what happens to it into a
// shared journal.
struct LoadJournal {
    std::vector<std::string> lines;
};

class StandInHouse : public Component, public LandBuilder {
public:
    LoadJournal* journal = nullptr;
    int inits = 0;
    void Init() override {
        ++inits;
        if (journal) journal->lines.push_back("house init");
    }
};

class StandInShepherd : public Component, public HerdOwner {
public:
    LoadJournal* journal = nullptr;
    Ref<NumberDisplay> sheepDisplay;
    NumberDisplay* SheepCounter() const override { return sheepDisplay.get(); }
    void OnEnable() override {
        if (journal) journal->lines.push_back("shepherd on");
    }
};

// Adds sheep the way the herd manager does: the count grows, then the herd size is stored
// in the shepherd's counter through the game controller.
class StandInHerd : public Component, public HerdSpawner {
public:
    struct Call {
        int quantity;
        Vec3 position, forward;
        bool spawnDummy;
    };
    LoadJournal* journal = nullptr;
    int count = 0;
    std::vector<Call> calls;

    void AddSheep(int quantity, Vec3 position, Vec3 forward, bool spawnDummy) override {
        calls.push_back({quantity, position, forward, spawnDummy});
        count += std::max(0, quantity);
        if (journal) journal->lines.push_back("add sheep " + std::to_string(quantity));
        if (GameManager* gm = GameManager::instance())
            if (gm->shepherd && gm->shepherd->SheepCounter()) gm->shepherd->SheepCounter()->SetValue(count);
    }
    int SheepCount() const override { return count; }
};

} // namespace meadow::test
