#pragma once
#include <functional>
#include <string>
#include <vector>

namespace meadow {

class Scene;

// Scenes by build index: a name and the function that fills a fresh scene.
class SceneRegistry {
public:
    using Builder = std::function<void(Scene&)>;
    struct Entry {
        int index;
        std::string name;
        Builder build;
    };

    static void Register(int index, std::string name, Builder build);
    static const Entry* Find(int index);
    static const Entry* FindByName(const std::string& name);
    // A scene by name, else by build index written in decimal; null when neither names one.
    static const Entry* Resolve(const std::string& nameOrIndex);
    // "meadow (0), demo (1)": every scene, for messages and the usage text.
    static std::string Names();
    static const std::vector<Entry>& entries();
    static void Clear();
};

} // namespace meadow
