#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/Platform.h"

namespace meadow::test {

// An offscreen OpenGL 4.5 core context made the way the game makes it (Platform::Create,
// headless), for one test. When no context can be had, `ok()` is false and `why()` says so:
// GPU tests fail on that with the message rather than skip. Make it before the TestWorld,
// whose log capture it would otherwise cut off while it opens the context.
class GlTestContext {
public:
    explicit GlTestContext(int width = 160, int height = 240);
    ~GlTestContext();
    GlTestContext(const GlTestContext&) = delete;
    GlTestContext& operator=(const GlTestContext&) = delete;

    bool ok() const { return _platform != nullptr; }
    const std::string& why() const { return _why; }
    Platform& platform() { return *_platform; }
    int width() const;
    int height() const;

    struct Pixel {
        std::uint8_t r, g, b, a;
        bool Near(std::uint8_t R, std::uint8_t G, std::uint8_t B, int tolerance = 3) const;
    };
    // The back buffer as drawn so far, bottom row first.
    std::vector<Pixel> ReadAll() const;
    Pixel At(int x, int y) const;

    // tests/engine/render/shaders, added to the shader search path by the constructor.
    static std::filesystem::path TestShaderDir();

private:
    std::unique_ptr<Platform> _platform;
    std::string _why;
};

} // namespace meadow::test
