/*
 * Loads images from a temporary folder through Texture2D::Load and checks both outcomes. A valid
 * PNG must give the expected name, size and pixels, while a missing or damaged one must give null
 * and a single log message. Both tests draw on the same embedded PNG, whole or cut short.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/render/Texture2D.h"
#include "tests/support/TempFolder.h"

namespace meadow {
namespace {

// A 2x2 RGBA PNG: top row red, green; bottom row blue, half-transparent white.
constexpr unsigned char kPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00,
    0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x72, 0xb6, 0x0d, 0x24, 0x00, 0x00, 0x00, 0x13, 0x49,
    0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0x0c, 0x81, 0x34, 0x08, 0x34, 0x00, 0x00, 0x49,
    0x49, 0x09, 0x78, 0x28, 0xa0, 0xdb, 0x77, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// The length is passed explicitly because the data holds zero bytes; a view built from the pointer
// alone would end at the first, after 8 bytes.
std::string_view Png(std::size_t bytes = sizeof kPng) { return {reinterpret_cast<const char*>(kPng), bytes}; }

TEST(TextureLoadTest, APngLoadsWithItsBottomRowFirst) {
    test::TempFolder t;
    auto texture = Texture2D::Load(t.Write("icons/coin.png", Png()));
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->name, "coin");
    ASSERT_EQ(texture->width(), 2);
    ASSERT_EQ(texture->height(), 2);
    // Row 0 is the image's bottom row, so blue comes first although the PNG stores red first.
    EXPECT_EQ(texture->GetPixel(0, 0), Rgba(0, 0, 1, 1));
    // Colour stays at 1 beside an alpha of 128/255: it is not multiplied by alpha.
    EXPECT_EQ(texture->GetPixel(1, 0), Rgba(1, 1, 1, 128 / 255.f));
    EXPECT_EQ(texture->GetPixel(0, 1), Rgba(1, 0, 0, 1));
    EXPECT_EQ(texture->GetPixel(1, 1), Rgba(0, 1, 0, 1));
}

TEST(TextureLoadTest, ABrokenImageIsRefusedWithAMessageNamingTheFile) {
    test::TempFolder t;
    // 33 bytes are the 8-byte signature plus the 25-byte IHDR chunk, with no pixel data.
    std::string hugeHeader(Png(33));
    // Width and height of 100000 each: more pixels than an image may hold.
    hugeHeader[16] = hugeHeader[20] = 0x00;
    // Both sizes are big-endian, at bytes 16 to 19 and 20 to 23: 0x000186a0 is 100000.
    hugeHeader[17] = hugeHeader[21] = 0x01;
    hugeHeader[18] = hugeHeader[22] = static_cast<char>(0x86);
    hugeHeader[19] = hugeHeader[23] = static_cast<char>(0xa0);
    struct Case {
        const char* file;
        std::string bytes;
        bool write = true;
    };
    const Case cases[] = {
        {"missing.png", "", false},
        {"empty.png", ""},
        {"text.png", "this is not an image"},
        {"truncated.png", std::string(Png(50))},
        {"header-only.png", std::string(Png(33))},
        {"huge.png", hugeHeader},
    };
    for (const Case& c : cases) {
        const auto path = c.write ? t.Write(c.file, c.bytes) : t.path() / c.file;
        // A fresh capture for each case keeps the count below to this load's messages.
        LogCapture log;
        EXPECT_EQ(Texture2D::Load(path), nullptr) << c.file;
        ASSERT_EQ(log.diag().size(), 1u) << c.file;
        EXPECT_EQ(log.diag()[0].text.rfind("texture " + path.string() + ": cannot be read (", 0), 0u)
            << log.diag()[0].text;
    }
}

} // namespace
} // namespace meadow
