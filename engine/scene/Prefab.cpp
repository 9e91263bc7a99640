#include "engine/scene/Prefab.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace meadow {

namespace {
std::uint32_t NextPrefabId() {
    static std::uint32_t next = 0;
    return ++next;
}
} // namespace

Prefab::Prefab(std::string name, Build build) : _name(std::move(name)), _build(std::move(build)), _id(NextPrefabId()) {}
Prefab::~Prefab() = default;

void Prefab::BuildInto(GameObject& root) const {
    root.name = _name;
    if (_build) _build(root);
}

GameObject& Prefab::Template() const {
    if (!_template) {
        _templateScene = std::make_unique<Scene>("templates");
        _templateScene->MarkTemplateHolder();
        // A scene made while none is active takes the post; a holder of templates must not.
        if (Scene::active() == _templateScene.get()) Scene::SetActive(nullptr);
        _template = _templateScene->CreateObject(_name);
        BuildInto(*_template);
    }
    return *_template;
}

} // namespace meadow
