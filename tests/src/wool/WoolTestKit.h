#pragma once
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Prefab.h"
#include "tests/support/TestWorld.h"

namespace meadow {
class Button;
class CanvasGroup;
class FeedbackManager;
class NumberDisplay;
class Shepherd;
class ShavingMachine;
class Text;
class Transform;
class UpgradeableObject;
class WoolStore;
}  // namespace meadow

namespace meadow::test {

constexpr int kShepherdLayer = 3;

// The reward effects as the meadow has them, with the game time at which every flying icon
// of each kind was made.
struct RewardRig {
    std::vector<float> woolIcons, coinIcons, sheepIcons;
    GameObject* labels = nullptr;
    Prefab floatingText;
    Prefab woolIcon, coinIcon, sheepIcon;
    FeedbackManager* feedback = nullptr;

    explicit RewardRig(TestWorld& w);
    RewardRig(const RewardRig&) = delete;
    RewardRig& operator=(const RewardRig&) = delete;

    // The texts of the floating numbers alive now, oldest first.
    std::vector<std::string> FloatingTexts() const;
    // Where the newest floating number is.
    Vec3 LastFloatingTextPosition() const;
};

// The shepherd as the zones see him: a small trigger on his own layer carrying the Shepherd
// with its three saved counters, and the point on him the icons fly to.
struct ShepherdRig {
    GameObject* body = nullptr;
    Shepherd* shepherd = nullptr;
    NumberDisplay* coins = nullptr;
    NumberDisplay* wool = nullptr;
    NumberDisplay* sheep = nullptr;
    Transform* iconTarget = nullptr;

    ShepherdRig(TestWorld& w, Vec3 at, int coins = 0, int wool = 0);
    void MoveTo(Vec3 at);
};

// A shaving machine with its upgrade, labels, stack model and full marker, its zone a 3 x 2 x 3
// box around `at`.
struct MachineRig {
    ShavingMachine* machine = nullptr;
    UpgradeableObject* upgrade = nullptr;
    Text* preview = nullptr;
    Text* display = nullptr;
    Transform* stack = nullptr;
    GameObject* fullMarker = nullptr;

    MachineRig(TestWorld& w, Vec3 at, int minCapacity, int factor, NumberDisplay* cash,
               const std::string& saveName = "shaving_machine_level");
    float stackHeight() const;
};

// A wool store whose sell button sits inside its canvas group, its zone a 3 x 2 x 3 box.
struct StoreRig {
    WoolStore* store = nullptr;
    Text* woolText = nullptr;
    Text* coinText = nullptr;
    CanvasGroup* group = nullptr;
    Button* sell = nullptr;
    Transform* goldStack = nullptr;

    StoreRig(TestWorld& w, Vec3 at, float woolCost);
};

}  // namespace meadow::test
