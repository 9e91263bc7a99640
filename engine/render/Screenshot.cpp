/*
 * Turns the default framebuffer's pixels into bytes in memory or a PNG on disk. Capture reads the
 * whole drawable through ReadPixels, flips the rows, encodes them into a string and writes that
 * string out last, so a failure before then leaves the path untouched.
 */
#include "engine/render/Screenshot.h"

#include <epoxy/gl.h>
#include <stb/stb_image_write.h>

#include <string>

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/WriteFile.h"
#include "engine/render/GraphicsDevice.h"

namespace meadow {

std::vector<std::uint8_t> Screenshot::ReadPixels(int x, int y, int width, int height) {
    // A rectangle may touch the edges: x + width equal to the screen width still passes.
    if (!GraphicsDevice::hasGL() || width <= 0 || height <= 0 || x < 0 || y < 0 || x + width > Screen::width() ||
        y + height > Screen::height())
        return {};
    std::vector<std::uint8_t> px(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // Rows must be packed tightly to fit px: at an alignment of 8, a 3 pixel row of 12 bytes would
    // be padded to 16 and run past the end.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
}

bool Screenshot::Capture(const std::string& path) {
    const int w = Screen::width(), h = Screen::height();
    std::vector<std::uint8_t> px = ReadPixels(0, 0, w, h);
    if (px.empty()) {
        Log::Diag("screenshot " + path + ": there is no GL frame to read");
        return false;
    }
    // GL reads bottom-up; PNG rows go top-down. Alpha is forced opaque: the back buffer's
    // alpha is not the picture's.
    const std::size_t row = static_cast<std::size_t>(w) * 4;
    std::vector<std::uint8_t> flipped(px.size());
    for (int r = 0; r < h; ++r) {
        // With h = 3, output row 0 comes from GL row 2 and row 2 from GL row 0.
        const std::uint8_t* src = px.data() + static_cast<std::size_t>(h - 1 - r) * row;
        std::uint8_t* dst = flipped.data() + static_cast<std::size_t>(r) * row;
        for (std::size_t i = 0; i < row; i += 4) {
            dst[i] = src[i];
            dst[i + 1] = src[i + 1];
            dst[i + 2] = src[i + 2];
            dst[i + 3] = 255;
        }
    }
    std::string png;
    // Captures nothing, so it converts to the plain function pointer stb takes; the string travels
    // through the `out` pointer instead.
    const auto append = [](void* out, void* data, int size) {
        static_cast<std::string*>(out)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
    };
    if (!stbi_write_png_to_func(append, &png, w, h, 4, flipped.data(), static_cast<int>(row))) {
        Log::Diag("screenshot " + path + ": the PNG could not be made");
        return false;
    }
    std::string error;
    if (!WriteWholeFile(path, png, error)) {
        Log::Diag("screenshot " + path + ": could not be written (" + error + ")");
        return false;
    }
    return true;
}

} // namespace meadow
