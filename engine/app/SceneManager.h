#pragma once
#include <functional>

namespace meadow {

// What game code calls to reload or switch scenes by build index. The application shell
// answers by rebuilding the scene at the end of the frame; a test world answers by recording
// the request. Without either, a request is reported and ignored.
class SceneManager {
public:
    static void LoadScene(int buildIndex);
    static int activeSceneIndex();

    using Handler = std::function<void(int buildIndex)>;
    static void SetHandler(Handler handler);
    static void SetActiveSceneIndex(int buildIndex);
    static void Reset();
};

} // namespace meadow
