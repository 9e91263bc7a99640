#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app/Platform.h"
#include "engine/render/GraphicsDevice.h"

namespace meadow {
// How test names show a backend ("gl", "gles").
inline void PrintTo(RenderBackend b, std::ostream* os) { *os << GraphicsDevice::BackendName(b); }
} // namespace meadow

namespace meadow::test {

// An offscreen context made the way the game makes it (Platform::Create, headless), for one
// test: OpenGL 4.5 core, or OpenGL ES 3.0 for the gles backend. When no context can be had,
// `ok()` is false and `why()` says so: GPU tests fail on that with the message rather than
// skip. Make it before the TestWorld, whose log capture it would otherwise cut off while it
// opens the context.
class GlTestContext {
public:
    explicit GlTestContext(int width = 160, int height = 240, RenderBackend backend = RenderBackend::GL);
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

// GPU tests that hold on both backends run once on each:
//
//     class ShadowTest : public test::OnEachBackend {};
//     TEST_P(ShadowTest, ...) { test::GlTestContext gl(160, 240, GetParam()); ... }
//     MEADOW_ON_EACH_BACKEND(ShadowTest);
//
// The cases are named Suite.Test/gl and Suite.Test/gles. A test of compute kernels, append
// counters or indirect draws skips its gles case with kNoComputeOnGles.
inline constexpr const char* kNoComputeOnGles =
    "OpenGL ES 3.0 (the gles backend) has no compute kernels, append counters or indirect draws";

class OnEachBackend : public ::testing::TestWithParam<RenderBackend> {
public:
    static std::string Name(const ::testing::TestParamInfo<RenderBackend>& info) {
        return GraphicsDevice::BackendName(info.param);
    }
};
#define MEADOW_ON_EACH_BACKEND(Suite)                                                                            \
    INSTANTIATE_TEST_SUITE_P(, Suite, ::testing::Values(::meadow::RenderBackend::GL, ::meadow::RenderBackend::GLES), \
                             ::meadow::test::OnEachBackend::Name)

} // namespace meadow::test
