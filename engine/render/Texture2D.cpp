/*
 * Keeps a texture's pixels in CPU memory and brings a GL texture up to date from them on demand.
 * Setters change `_rgba` and mark it dirty; Apply uploads the pixels, the filter and the wrap mode
 * if they differ from what GL has, and Bind calls Apply before use. The handle counts as valid
 * only while its stored generation equals the device's, so after a change of generation the next
 * Apply builds the texture anew from the CPU copy. Without GL, uploads and binds do nothing and
 * the pixel methods still work.
 */
#include "engine/render/Texture2D.h"

#include <epoxy/gl.h>
#include <stb/stb_image.h>

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/render/GraphicsDevice.h"

namespace meadow {
namespace {
// Adding 0.5 makes the cast round to nearest instead of down: 0.5 gives 127.5 + 0.5, so 128.
std::uint8_t ToByte(float v) { return static_cast<std::uint8_t>(math::Clamp01(v) * 255.f + 0.5f); }
} // namespace

// Sizes below 1 become 1, and the buffer is sized from the corrected members, which are declared
// before it. The fill of 255 makes a new texture opaque white.
Texture2D::Texture2D(int width, int height)
    : _width(std::max(1, width)), _height(std::max(1, height)),
      _rgba(static_cast<std::size_t>(_width) * static_cast<std::size_t>(_height) * 4, 255) {}

Texture2D::~Texture2D() {
    // A handle from another generation is not deleted, because the same number could name a
    // different texture now.
    if (_handle && _generation == GraphicsDevice::generation() && GraphicsDevice::hasGL()) glDeleteTextures(1, &_handle);
}

std::shared_ptr<Texture2D> Texture2D::Load(const std::filesystem::path& file) {
    int w = 0, h = 0, n = 0;
    // Image files start with the top row, while row 0 here is the bottom one. The flag is global
    // to stb_image and stays set after this call.
    stbi_set_flip_vertically_on_load(1);
    // The final 4 asks for RGBA whatever the file holds, so the copy below can rely on w * h * 4
    // bytes; `n` merely reports the file's own channel count.
    unsigned char* data = stbi_load(file.string().c_str(), &w, &h, &n, 4);
    if (!data) {
        Log::Diag("texture " + file.string() + ": cannot be read (" + stbi_failure_reason() + ")");
        return nullptr;
    }
    auto t = std::make_shared<Texture2D>(w, h);
    t->name = file.stem().string();
    std::copy(data, data + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, t->_rgba.begin());
    stbi_image_free(data);
    return t;
}

// Built on the first call and shared by all callers, so a change to its pixels would show wherever
// it is used.
const std::shared_ptr<Texture2D>& Texture2D::white() {
    static const std::shared_ptr<Texture2D> t = [] {
        auto w = std::make_shared<Texture2D>(1, 1);
        w->name = "white";
        return w;
    }();
    return t;
}

void Texture2D::SetPixel(int x, int y, Rgba c) {
    // Writes outside the texture are ignored, whereas GetPixel clamps to the nearest edge pixel.
    if (x < 0 || y < 0 || x >= _width || y >= _height) return;
    // Four bytes per pixel, row by row: in a texture 4 wide, pixel (1, 2) starts at (2 * 4 + 1) *
    // 4 = 36.
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(_width) + static_cast<std::size_t>(x)) * 4;
    _rgba[i] = ToByte(c.r);
    _rgba[i + 1] = ToByte(c.g);
    _rgba[i + 2] = ToByte(c.b);
    _rgba[i + 3] = ToByte(c.a);
    _dirty = true;
}

Rgba Texture2D::GetPixel(int x, int y) const {
    x = std::clamp(x, 0, _width - 1);
    y = std::clamp(y, 0, _height - 1);
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(_width) + static_cast<std::size_t>(x)) * 4;
    return {_rgba[i] / 255.f, _rgba[i + 1] / 255.f, _rgba[i + 2] / 255.f, _rgba[i + 3] / 255.f};
}

void Texture2D::SetPixels(const std::vector<Rgba>& colors) {
    if (colors.size() != static_cast<std::size_t>(_width) * static_cast<std::size_t>(_height)) {
        Log::Diag("texture '" + name + "': " + std::to_string(colors.size()) + " colours for " + std::to_string(_width) +
                  "x" + std::to_string(_height) + " pixels");
        return;
    }
    for (std::size_t i = 0; i < colors.size(); ++i) {
        _rgba[i * 4] = ToByte(colors[i].r);
        _rgba[i * 4 + 1] = ToByte(colors[i].g);
        _rgba[i * 4 + 2] = ToByte(colors[i].b);
        _rgba[i * 4 + 3] = ToByte(colors[i].a);
    }
    _dirty = true;
}

void Texture2D::Apply() {
    if (!GraphicsDevice::hasGL()) return;
    const bool live = _handle && _generation == GraphicsDevice::generation();
    if (!live) {
        // Bind-based, as both backends have it; the texture stays bound on the active unit.
        glGenTextures(1, &_handle);
        glBindTexture(GL_TEXTURE_2D, _handle);
        glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, _width, _height);
        _generation = GraphicsDevice::generation();
        // New storage has no contents yet, so the pixels must be sent even if an earlier handle
        // had them.
        _dirty = true;
    } else if (_dirty || _uploadedFilter != filterMode || _uploadedWrap != wrapMode) {
        glBindTexture(GL_TEXTURE_2D, _handle);
    }
    if (_dirty) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, _width, _height, GL_RGBA, GL_UNSIGNED_BYTE, _rgba.data());
        _dirty = false;
    }
    // A new texture object starts with GL's own parameters, so they are set even when the
    // remembered modes match.
    if (!live || _uploadedFilter != filterMode || _uploadedWrap != wrapMode) {
        const GLint f = filterMode == Filter::Point ? GL_NEAREST : GL_LINEAR;
        const GLint w = wrapMode == Wrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, w);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, w);
        _uploadedFilter = filterMode;
        _uploadedWrap = wrapMode;
    }
}

void Texture2D::Bind(int unit) {
    if (!GraphicsDevice::hasGL()) return;
    // The unit is chosen before Apply, which binds on the active unit and would otherwise displace
    // another unit's texture.
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    Apply();
    // Still needed after Apply, which binds nothing when the texture is already up to date.
    if (_handle) glBindTexture(GL_TEXTURE_2D, _handle);
}

} // namespace meadow
