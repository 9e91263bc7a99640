/*
 * Turns the clippers' sheep events and outside calls into win and lose events, and reloads the
 * active scene on Space. Start subscribes to the clippers under the parent, and OnDestroy takes
 * those listeners off again.
 */
#include "src/misc/WinLoseManager.h"

#include "engine/app/SceneManager.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace meadow {

void WinLoseManager::Start() {
    if (!clipperParent) return;
    std::vector<CircleClipper*> found;
    clipperParent->gameObject().GetComponentsInChildren<CircleClipper>(found);
    for (CircleClipper* c : found) {
        // Both lists grow together, because OnDestroy pairs a clipper with its listener by index.
        clippers.emplace_back(c);
        _listenerIds.push_back(c->onSheepEnter.AddListener([this] { OnSheepKilled(); }));
    }
}

void WinLoseManager::Update() {
    if (Input::GetKeyDown(KeyCode::Space)) SceneManager::LoadScene(SceneManager::activeSceneIndex());
}

void WinLoseManager::OnDestroy() {
    // A clipper that is already gone reads as null and is skipped. The others must drop the
    // listener, since it captures this object.
    for (std::size_t i = 0; i < clippers.size(); ++i)
        if (CircleClipper* c = clippers[i].get()) c->onSheepEnter.RemoveListener(_listenerIds[i]);
    clippers.clear();
    _listenerIds.clear();
}

void WinLoseManager::OnSheepKilled() { onLose.Invoke(); }

void WinLoseManager::Lose() { onLose.Invoke(); }

void WinLoseManager::Win() {
    Log::Info("Won");
    onWin.Invoke();
}

} // namespace meadow
