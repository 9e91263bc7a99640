#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace meadow::test {

// A fresh folder under /tmp, removed with everything in it when the test ends.
class TempFolder {
public:
    TempFolder() {
        char pattern[] = "/tmp/meadow-assets-XXXXXX";
        _path = mkdtemp(pattern);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return _path; }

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
