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
    static const std::vector<Entry>& entries();
    static void Clear();
};

} // namespace meadow
