/*
 * Keeps the registered scenes in one process-wide list sorted by build index, which the lookups
 * scan from the front; the pointers they return hold only until the next Register or Clear.
 */
#include "engine/app/SceneRegistry.h"

#include <algorithm>
#include <charconv>

namespace meadow {
namespace {
// Built on first call, so registering during static initialisation works in any file order.
std::vector<SceneRegistry::Entry>& All() {
    static std::vector<SceneRegistry::Entry> e;
    return e;
}
} // namespace

void SceneRegistry::Register(int index, std::string name, Builder build) {
    auto& all = All();
    // Registering an index again replaces its entry, so indices stay unique.
    std::erase_if(all, [index](const Entry& e) { return e.index == index; });
    all.push_back({index, std::move(name), std::move(build)});
    std::sort(all.begin(), all.end(), [](const Entry& a, const Entry& b) { return a.index < b.index; });
}

const SceneRegistry::Entry* SceneRegistry::Find(int index) {
    for (auto& e : All())
        if (e.index == index) return &e;
    return nullptr;
}

// Names may repeat; the lowest index wins because the list is sorted.
const SceneRegistry::Entry* SceneRegistry::FindByName(const std::string& name) {
    for (auto& e : All())
        if (e.name == name) return &e;
    return nullptr;
}

const SceneRegistry::Entry* SceneRegistry::Resolve(const std::string& nameOrIndex) {
    if (const Entry* e = FindByName(nameOrIndex)) return e;
    int index = 0;
    const char* end = nameOrIndex.data() + nameOrIndex.size();
    const auto r = std::from_chars(nameOrIndex.data(), end, index);
    // The whole text must be a number: "2x" stops at x and gives null.
    if (nameOrIndex.empty() || r.ec != std::errc() || r.ptr != end) return nullptr;
    return Find(index);
}

std::string SceneRegistry::Names() {
    std::string out;
    for (const Entry& e : All()) out += (out.empty() ? "" : ", ") + e.name + " (" + std::to_string(e.index) + ")";
    return out;
}

const std::vector<SceneRegistry::Entry>& SceneRegistry::entries() { return All(); }
void SceneRegistry::Clear() { All().clear(); }

} // namespace meadow
