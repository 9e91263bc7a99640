/*
 * Packs glyph bitmaps into one square coverage image, left to right on shelves stacked from the
 * top, and remembers where each went. Find returns a known entry or measures, places and
 * rasterises a new one. When space runs out the whole atlas is emptied, larger if allowed, and
 * glyphs return as they are asked for.
 */
#include "engine/ui/GlyphAtlas.h"

#include <algorithm>

#include "engine/ui/Font.h"

namespace meadow {

namespace {
constexpr int kPadding = 1;  // keeps bilinear sampling from bleeding into the neighbours

// Face from bit 56, size in bits 32 to 47, codepoint below. The mask keeps a large size out of the
// face bits. Bold A at 20 px gives 0x0100001400000041.
std::uint64_t Key(FontStyle face, char32_t cp, int px) {
    return (static_cast<std::uint64_t>(face) << 56) | (static_cast<std::uint64_t>(px & 0xffff) << 32) | cp;
}
} // namespace

GlyphAtlas::GlyphAtlas(int size, int maxSize) : _size(size), _maxSize(std::max(size, maxSize)) {
    _pixels.assign(static_cast<std::size_t>(_size) * static_cast<std::size_t>(_size), 0);
    _dirtyBegin = 0;
    _dirtyEnd = _size;
}

// Drops every entry, so coordinates and Entry pointers obtained earlier no longer hold; the
// _resets count shows that this happened.
void GlyphAtlas::Reset(int newSize) {
    _size = newSize;
    _pixels.assign(static_cast<std::size_t>(_size) * static_cast<std::size_t>(_size), 0);
    _entries.clear();
    _shelfX = _shelfY = _shelfHeight = 0;
    _dirtyBegin = 0;
    _dirtyEnd = _size;
    ++_resets;
}

void GlyphAtlas::Clear() { Reset(_size); }

void GlyphAtlas::MarkClean() {
    // An inverted range means nothing is dirty, and the min and max in Find then take the first
    // new glyph's rows as they are.
    _dirtyBegin = _size;
    _dirtyEnd = 0;
}

bool GlyphAtlas::Place(int w, int h, int& x, int& y) {
    if (w + kPadding > _size || h + kPadding > _size) return false;
    // Starts a new shelf below the tallest glyph of this one: at size 256 with _shelfX 250, a
    // glyph 10 wide moves down.
    if (_shelfX + w + kPadding > _size) {
        _shelfY += _shelfHeight;
        _shelfX = 0;
        _shelfHeight = 0;
    }
    if (_shelfY + h + kPadding > _size) return false;
    x = _shelfX;
    y = _shelfY;
    _shelfX += w + kPadding;
    _shelfHeight = std::max(_shelfHeight, h + kPadding);
    return true;
}

const GlyphAtlas::Entry* GlyphAtlas::Find(FontStyle face, char32_t cp, int pixelSize) {
    const std::uint64_t key = Key(face, cp, pixelSize);
    if (auto it = _entries.find(key); it != _entries.end()) return it->second.valid ? &it->second : nullptr;

    const Font* font = Font::Get(face);
    if (!font) return nullptr;
    Font::Bitmap box = font->Measure(cp, static_cast<float>(pixelSize));
    Entry e;
    e.left = box.left;
    e.top = box.top;
    e.width = box.width;
    e.height = box.height;
    e.pixelSize = static_cast<float>(pixelSize);
    if (box.width > 0 && box.height > 0) {
        if (!Place(box.width, box.height, e.x, e.y)) {
            if (_size < _maxSize)
                Reset(std::min(_size * 2, _maxSize));
            else
                Reset(_size);
            // Fails only if the glyph is too big for the emptied atlas. Nothing is stored then, so
            // a later call tries again.
            if (!Place(box.width, box.height, e.x, e.y)) return nullptr;
        }
        font->Rasterize(cp, static_cast<float>(pixelSize), box, &_pixels[static_cast<std::size_t>(e.y) * _size + e.x], _size);
        _dirtyBegin = std::min(_dirtyBegin, e.y);
        _dirtyEnd = std::max(_dirtyEnd, e.y + e.height);
    }
    e.valid = true;  // blank glyphs (spaces) are valid and simply draw nothing
    return &(_entries[key] = e);
}

} // namespace meadow
