#pragma once
// The sheep template the herd's tests and benches share; it needs nothing of the test
// framework, so a bench can build its herd from it too.
#include <memory>
#include <utility>

#include "engine/nav/NavMeshAgent.h"
#include "engine/render/Animator.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "src/herd/Sheep.h"
#include "src/herd/SheepData.h"

namespace meadow::test {

// A sheep as the game's template builds it: an agent, an animator, three wool layers, a
// shadow and a scissors marker; it looks up the cell under its own origin.
inline void BuildSheep(GameObject& root, std::shared_ptr<const SheepData> data) {
    Scene& s = root.scene();
    auto* agent = root.AddComponent<NavMeshAgent>();
    auto* animator = root.AddComponent<Animator>([](Animator& a) { a.AddParameter("AnimationMultiplier", 1.f); });
    GameObject* wool[3] = {s.CreateObject("Wool0", &root.transform()), s.CreateObject("Wool1", &root.transform()),
                           s.CreateObject("Wool2", &root.transform())};
    GameObject* shadow = s.CreateObject("Shadow", &root.transform());
    GameObject* scissors = s.CreateObject("Scissors", &root.transform());
    root.AddComponent<Sheep>([&](Sheep& sh) {
        sh.sheepData = std::move(data);
        sh._agent = agent;
        sh._animator = animator;
        sh._woolLayers = {wool[0], wool[1], wool[2]};
        sh._shadowSprite = &shadow->transform();
        sh._scissors = scissors;
        sh._interactionPoint = &root.transform();
    });
}

}  // namespace meadow::test
