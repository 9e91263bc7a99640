#pragma once
#include <functional>
#include <nlohmann/json_fwd.hpp>

namespace meadow {

// What a run adds to the shell's run report (`--report`): the game's own figures, written
// beside the shell's frame and timing keys when the application quits. Contributors are
// called in the order they were added, after the quit hooks, while the scene still stands.
class RunReport {
public:
    using Contributor = std::function<void(nlohmann::json& report)>;

    // Returns a handle for Remove.
    static int Add(Contributor contributor);
    static void Remove(int handle);
    static void Fill(nlohmann::json& report);
    static void Clear();
};

}  // namespace meadow
