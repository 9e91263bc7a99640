#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace meadow::test {

// A fresh folder under /tmp named after `prefix`, removed with everything in it when the test
// ends. A test that cannot have one fails, saying so, before it starts.
class TempFolder {
public:
    explicit TempFolder(std::string_view prefix = "meadow-assets") {
        std::string pattern = "/tmp/" + std::string(prefix) + "-XXXXXX";
        if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder " + pattern);
        _path = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return _path; }
    // The path of `name` inside the folder, as a string for the APIs that take one.
    std::string File(std::string_view name) const { return (_path / name).string(); }

    // Writes `bytes` to `relative`, making the folders on the way.
    std::filesystem::path Write(const std::filesystem::path& relative, std::string_view bytes) const {
        const std::filesystem::path p = _path / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return p;
    }
    std::filesystem::path Folder(const std::filesystem::path& relative) const {
        std::filesystem::create_directories(_path / relative);
        return _path / relative;
    }

private:
    std::filesystem::path _path;
};

} // namespace meadow::test
