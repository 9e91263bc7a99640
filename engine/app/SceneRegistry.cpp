/*
 * Holds one process-wide list of scenes, sorted by index with at most one entry per index, which
 * the lookups scan from the front.
 */
#include "engine/app/SceneRegistry.h"

#include <algorithm>

namespace meadow {
namespace {
std::vector<SceneRegistry::Entry>& All() {
    static std::vector<SceneRegistry::Entry> e;
    return e;
}
} // namespace

void SceneRegistry::Register(int index, std::string name, Builder build) {
    auto& all = All();
    // Registering an index again replaces its entry, name and builder included.
    std::erase_if(all, [index](const Entry& e) { return e.index == index; });
    all.push_back({index, std::move(name), std::move(build)});
    std::sort(all.begin(), all.end(), [](const Entry& a, const Entry& b) { return a.index < b.index; });
}

// The result points into the list, so don't keep it across a later Register or Clear.
const SceneRegistry::Entry* SceneRegistry::Find(int index) {
    for (auto& e : All())
        if (e.index == index) return &e;
    return nullptr;
}

// If two scenes share a name, the lower index wins.
const SceneRegistry::Entry* SceneRegistry::FindByName(const std::string& name) {
    for (auto& e : All())
        if (e.name == name) return &e;
    return nullptr;
}

const std::vector<SceneRegistry::Entry>& SceneRegistry::entries() { return All(); }
void SceneRegistry::Clear() { All().clear(); }

} // namespace meadow
