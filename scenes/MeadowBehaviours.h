#pragma once
#include <memory>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Ref.h"

namespace meadow {

class Animator;
class DisplayBase;
class NavMeshAgent;

// Owns the meadow's templates, so they live exactly as long as the scene that uses them.
class MeadowPrefabs : public Component {
public:
    const Prefab* Add(std::unique_ptr<Prefab> prefab) {
        _prefabs.push_back(std::move(prefab));
        return _prefabs.back().get();
    }

private:
    std::vector<std::unique_ptr<Prefab>> _prefabs;
};

// Feeds a walker's pace to its walk cycle: 0 standing, 1 at `fullPace` metres per second.
class WalkPace : public Component {
public:
    // Set by the scene
    Ref<NavMeshAgent> agent;
    Ref<Animator> animator;
    float fullPace = 1.5f;

    void Update() override;
};

// Gives the grass on its object the quality tier's share of blades (and, when the tier sets
// one, its most segments a blade), every frame, since the grass sets its own again whenever it
// remakes its buffers.
class GrassQuality : public Component {
public:
    void LateUpdate() override;
};

// The title screen goes at the first touch; when the game is not running yet (after a
// restart) that touch also starts it.
class TapToPlay : public Component {
public:
    // Set by the scene
    Ref<DisplayBase> menu;

    void Update() override;
};

} // namespace meadow
