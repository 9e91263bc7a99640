#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace meadow {

class GameObject;
class Scene;

// A named recipe that builds an object tree. Every copy is built by running the recipe;
// the template is a copy built once in a private scene where nothing ever wakes, so it can
// be inspected (its components, its name) without placing anything.
class Prefab {
public:
    using Build = std::function<void(GameObject& root)>;

    Prefab(std::string name, Build build);
    ~Prefab();
    Prefab(const Prefab&) = delete;
    Prefab& operator=(const Prefab&) = delete;

    const std::string& name() const { return _name; }
    // Stable for the life of the process and unique among prefabs.
    std::uint32_t instanceId() const { return _id; }
    GameObject& Template() const;

    void BuildInto(GameObject& root) const;

private:
    std::string _name;
    Build _build;
    std::uint32_t _id;
    mutable std::unique_ptr<Scene> _templateScene;
    mutable GameObject* _template = nullptr;
};

} // namespace meadow
