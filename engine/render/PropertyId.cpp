/*
 * Hands out ids in order of first request, starting at 0; the deque turns an id into its name, the
 * map a name into its id.
 */
#include "engine/render/PropertyId.h"

#include <deque>
#include <unordered_map>

namespace meadow {
namespace {
struct Table {
    std::deque<std::string> names;  // stable addresses for the map's keys
    std::unordered_map<std::string_view, int> ids;
};
Table& table() {
    static Table t;
    return t;
}
} // namespace

int PropertyId::Of(std::string_view name) {
    Table& t = table();
    auto it = t.ids.find(name);
    if (it != t.ids.end()) return it->second;
    t.names.emplace_back(name);
    const int id = static_cast<int>(t.names.size()) - 1;
    // The key views the stored string, as the caller's text may not outlive the call.
    t.ids.emplace(t.names.back(), id);
    return id;
}

const std::string& PropertyId::Name(int id) {
    static const std::string kUnknown = "<unknown>";
    Table& t = table();
    if (id < 0 || id >= static_cast<int>(t.names.size())) return kUnknown;
    return t.names[static_cast<std::size_t>(id)];
}

} // namespace meadow
