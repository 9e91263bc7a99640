#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace meadow {

// An RGBA8 texture. Pixels live on the CPU until Apply() (or the first draw) sends them;
// row 0 is the bottom row, as texture coordinates count from the bottom-left corner.
class Texture2D {
public:
    enum class Filter { Point, Bilinear };
    enum class Wrap { Repeat, Clamp };

    Texture2D(int width, int height);
    ~Texture2D();
    Texture2D(const Texture2D&) = delete;
    Texture2D& operator=(const Texture2D&) = delete;

    static std::shared_ptr<Texture2D> Create(int width, int height) { return std::make_shared<Texture2D>(width, height); }
    // A PNG (or any format stb_image reads) from a file; null with a message naming the file.
    static std::shared_ptr<Texture2D> Load(const std::filesystem::path& file);
    // 1x1 white: what a material samples where it has no texture.
    static const std::shared_ptr<Texture2D>& white();

    std::string name;
    int width() const { return _width; }
    int height() const { return _height; }
    Filter filterMode = Filter::Bilinear;
    Wrap wrapMode = Wrap::Repeat;

    void SetPixel(int x, int y, Rgba color);
    Rgba GetPixel(int x, int y) const;
    // Row-major from the bottom row; refused unless it holds width × height colours.
    void SetPixels(const std::vector<Rgba>& colors);
    void Apply();

    // Engine side: binds to a texture unit, uploading first when needed.
    void Bind(int unit);

private:
    int _width;
    int _height;
    std::vector<std::uint8_t> _rgba;
    bool _dirty = true;
    std::uint32_t _handle = 0;
    std::uint32_t _generation = 0;
    Filter _uploadedFilter = Filter::Bilinear;
    Wrap _uploadedWrap = Wrap::Repeat;
};

} // namespace meadow
