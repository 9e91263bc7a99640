/*
 * Opens a headless platform for one GPU test and reads its pixels back. The constructor ends with
 * either a live platform or a null one and a reason text, so a test checks for success before it
 * draws or reads. Sizes come from the global screen state, not from the requested width and
 * height.
 */
#include "tests/support/GlTestContext.h"

#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/render/ComputeShader.h"
#include "engine/render/Screenshot.h"
#include "engine/render/Shader.h"
#include "engine/render/ShaderSource.h"

namespace meadow::test {

std::filesystem::path GlTestContext::TestShaderDir() {
    return std::filesystem::path(MEADOW_TESTS_DIR) / "engine" / "render" / "shaders";
}

GlTestContext::GlTestContext(int width, int height, RenderBackend backend) {
    ShaderSource::AddSearchPath(TestShaderDir());
    PlatformOptions o;
    o.title = "meadow-test";
    o.width = width;
    o.height = height;
    o.headless = true;
    o.vsync = false;
    o.renderer = backend;
    std::vector<std::string> diag;
    // The sink holds a reference to a local vector, so the sinks must be reset before the
    // constructor returns.
    Log::SetDiagSink([&diag](const LogLine& l) { diag.push_back(l.text); });
    _platform = Platform::Create(o);
    Log::ResetSinks();
    if (!_platform) {
        _why = std::string("no ") + (backend == RenderBackend::GLES ? "OpenGL ES 3.0" : "OpenGL 4.5 core") +
               " context from Platform::Create(headless): ";
        for (const auto& d : diag) _why += d + "; ";
        if (diag.empty()) _why += "no diagnostic";
        return;
    }
    if (!_platform->hasGL()) {
        _why = "Platform::Create(headless) gave a platform without GL";
        // Dropping the platform makes ok() report false here too.
        _platform.reset();
    }
}

GlTestContext::~GlTestContext() {
    // Cached GL objects need their context to be deleted, so both caches empty before the platform
    // goes.
    Shader::ClearCache();
    ComputeShader::ClearCache();
    _platform.reset();
}

int GlTestContext::width() const { return Screen::width(); }
int GlTestContext::height() const { return Screen::height(); }

bool GlTestContext::Pixel::Near(std::uint8_t R, std::uint8_t G, std::uint8_t B, int tolerance) const {
    // The bytes promote to int, so 2 against 5 differs by 3 and passes at tolerance 3; alpha is
    // ignored.
    return std::abs(r - R) <= tolerance && std::abs(g - G) <= tolerance && std::abs(b - B) <= tolerance;
}

std::vector<GlTestContext::Pixel> GlTestContext::ReadAll() const {
    std::vector<std::uint8_t> raw = Screenshot::ReadPixels(0, 0, width(), height());
    // Four bytes make one pixel: 160 x 240 gives 153600 bytes and 38400 pixels.
    std::vector<Pixel> out(raw.size() / 4);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = {raw[i * 4], raw[i * 4 + 1], raw[i * 4 + 2], raw[i * 4 + 3]};
    return out;
}

GlTestContext::Pixel GlTestContext::At(int x, int y) const {
    std::vector<std::uint8_t> raw = Screenshot::ReadPixels(x, y, 1, 1);
    if (raw.size() < 4) return {0, 0, 0, 0};
    return {raw[0], raw[1], raw[2], raw[3]};
}

} // namespace meadow::test
