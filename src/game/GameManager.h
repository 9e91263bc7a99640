#pragma once
#include "engine/core/Event.h"
#include "engine/scene/Ref.h"
#include "src/core/Singleton.h"
#include "src/game/LoadTargets.h"

namespace meadow {

class Transform;

// The game controller: fixes the frame rate, runs the load behind a screen fade (land,
// shepherd, saved herd, main menu) and the game states, and tells the analytics service when
// a game starts and when the application quits. Its creation runs the load, so the scene
// makes it after the UI manager and the camera tools.
class GameManager : public Singleton<GameManager> {
public:
    // Set by the scene
    InterfaceRef<HerdOwner> shepherd;  // its object stays inactive until the load completes
    Ref<Transform> _sheepSpawnPoint;
    InterfaceRef<LandBuilder> _house;

    GameEvent onGameLoad;  // the screen has brightened after a load
    GameEvent onGameStart;
    GameEvent onGameEnd;

    bool gameOn() const { return _gameOn; }

    // Shows the main menu, loads, and starts the game in the same frame, so on the first
    // launch onGameStart comes before onGameLoad.
    void Init();
    // Turns the game off and darkens the screen; the rest runs when the fade has ended.
    void LoadGame();
    void StartGame();
    // `success` changes nothing; it is there for scene-wired controls.
    void EndGame(bool success);
    // Loads again and leaves the game off until something starts it.
    void RestartGame();

    void Awake() override;
    void OnApplicationQuit() override;

private:
    void CompleteLoad();
    // The first active herd in the scene, cached like a manager instance.
    HerdSpawner* herd();

    bool _gameOn = false;
    InterfaceRef<HerdSpawner> _herd;
};

} // namespace meadow
