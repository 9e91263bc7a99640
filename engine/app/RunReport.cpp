/*
 * Keeps a process-wide list of callbacks, each under its own handle, and runs them in turn on one
 * JSON object. The handle from Add is what Remove later looks for.
 */
#include "engine/app/RunReport.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

namespace meadow {

namespace {
struct Entry {
    int handle;
    RunReport::Contributor contributor;
};
struct Registry {
    std::vector<Entry> entries;
    int next = 1;
};
Registry& R() {
    static Registry r;
    return r;
}
}  // namespace

int RunReport::Add(Contributor contributor) {
    // Numbering goes on after Clear, so an old handle cannot match a newer entry.
    const int handle = R().next++;
    R().entries.push_back({handle, std::move(contributor)});
    return handle;
}

void RunReport::Remove(int handle) {
    auto& e = R().entries;
    e.erase(std::remove_if(e.begin(), e.end(), [&](const Entry& x) { return x.handle == handle; }), e.end());
}

void RunReport::Fill(nlohmann::json& report) {
    // A contributor may remove itself while it writes.
    const std::vector<Entry> entries = R().entries;
    // Changes made to the list during this loop count from the next Fill.
    for (const Entry& e : entries)
        if (e.contributor) e.contributor(report);
}

void RunReport::Clear() { R().entries.clear(); }

}  // namespace meadow
