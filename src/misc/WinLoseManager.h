#pragma once
#include <vector>

#include "engine/core/Event.h"
#include "engine/scene/Ref.h"
#include "src/core/Singleton.h"
#include "src/misc/CircleClipper.h"

namespace meadow {

class Transform;

// Decides the top-down prototype's level: a win when the goal box says so, a loss when a
// sheep runs into a wolf's circle. Space restarts the level at any time.
class WinLoseManager : public Singleton<WinLoseManager> {
public:
    // Set by the scene
    Ref<Transform> clipperParent;  // the wolf circles are found on it and below it
    GameEvent onWin;
    GameEvent onLose;

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void Win();
    void Lose();
    void OnSheepKilled();

    int clipperCount() const { return static_cast<int>(clippers.size()); }

private:
    std::vector<Ref<CircleClipper>> clippers;
    std::vector<int> _listenerIds;  // one per clipper, to unhook when this goes first
};

} // namespace meadow
