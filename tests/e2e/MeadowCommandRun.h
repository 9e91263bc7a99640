#pragma once
// Runs the game's executable as a shell would, for the end-to-end tests of the command.
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

namespace meadow::test {

struct CommandResult {
    int status = -1;
    std::string out;
    std::string err;
};

struct TempDir {
    std::filesystem::path path;
    TempDir() {
        char tmpl[] = "/tmp/meadow-cmd-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string operator/(const char* name) const { return (path / name).string(); }
};

inline std::string ReadText(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// `args` is pasted into a shell line as it is; `env` goes before the command
// ("DISPLAY= WAYLAND_DISPLAY="). Runs in `cwd`, so files the game writes by default land there.
inline CommandResult RunMeadow(const std::string& args, const std::filesystem::path& cwd, const std::string& env = "") {
    const std::string errFile = (cwd / "stderr.txt").string();
    const std::string line =
        "cd '" + cwd.string() + "' && " + env + " '" MEADOW_EXECUTABLE "' " + args + " 2>'" + errFile + "'";
    CommandResult r;
    FILE* pipe = popen(line.c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
    const int raw = pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.err = ReadText(errFile);
    return r;
}

inline nlohmann::json ReadJson(const std::string& file) {
    const std::string text = ReadText(file);
    return nlohmann::json::parse(text, nullptr, false);
}

}  // namespace meadow::test
