/*
 * Passes scene requests to the installed handler and remembers the active index it is told.
 * LoadScene leaves that index alone; whoever switches the scene reports it through
 * SetActiveSceneIndex.
 */
#include "engine/app/SceneManager.h"

#include <string>

#include "engine/core/Log.h"

namespace meadow {
namespace {
struct State {
    SceneManager::Handler handler;
    int active = 0;
};
State& S() {
    static State s;
    return s;
}
} // namespace

void SceneManager::LoadScene(int buildIndex) {
    if (!S().handler) {
        Log::Diag("scene " + std::to_string(buildIndex) + " was asked for, but nothing runs scenes here");
        return;
    }
    S().handler(buildIndex);
}

int SceneManager::activeSceneIndex() { return S().active; }
void SceneManager::SetHandler(Handler handler) { S().handler = std::move(handler); }
void SceneManager::SetActiveSceneIndex(int buildIndex) { S().active = buildIndex; }
// Drops the handler too, so later requests are only logged.
void SceneManager::Reset() { S() = State{}; }

} // namespace meadow
