#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/ui/FontStyle.h"

namespace meadow {

// Rasterised glyphs packed in rows into one 8-bit coverage image, on the CPU. The UI
// renderer uploads the rows that changed. When the image is full it grows once, then starts
// over; the caller redraws the frame after a reset (see `resetCount`).
class GlyphAtlas {
public:
    struct Entry {
        // Pixel rectangle in the atlas (row 0 at the top).
        int x = 0, y = 0, width = 0, height = 0;
        // Bitmap's top-left corner relative to the pen, in pixels, y upwards.
        int left = 0, top = 0;
        float pixelSize = 0.f;
        bool valid = false;
    };

    explicit GlyphAtlas(int size = 1024, int maxSize = 2048);

    // Null when the glyph does not fit even in an empty atlas (or no font is available).
    const Entry* Find(FontStyle face, char32_t codepoint, int pixelSize);

    int size() const { return _size; }
    const std::vector<std::uint8_t>& pixels() const { return _pixels; }
    // Rows [dirtyBegin, dirtyEnd) changed since the last MarkClean.
    int dirtyBegin() const { return _dirtyBegin; }
    int dirtyEnd() const { return _dirtyEnd; }
    void MarkClean();
    // Bumped whenever every entry was thrown away (growth or starting over).
    int resetCount() const { return _resets; }
    std::size_t glyphCount() const { return _entries.size(); }
    void Clear();

private:
    bool Place(int w, int h, int& x, int& y);
    void Reset(int newSize);

    int _size;
    int _maxSize;
    std::vector<std::uint8_t> _pixels;
    std::unordered_map<std::uint64_t, Entry> _entries;
    int _shelfX = 0, _shelfY = 0, _shelfHeight = 0;
    int _dirtyBegin = 0, _dirtyEnd = 0;
    int _resets = 0;
};

} // namespace meadow
