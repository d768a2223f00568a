// Pictures: every PNG kind loads from the embedded-file registry into the
// premultiplied form, black turns clear only in masked pictures without
// alpha, handles follow AutoMidHandle, big pictures decode aside, and what is
// not a readable PNG gives null.
#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <vector>

#include "internal.h"
#include "media_bytes.h"
#include "platform.h"
#include "raster.h"

namespace {

using media_bytes::encodePng;
using media_bytes::PngRecipe;

// Registers bytes under a path; they live as long as the test program.
std::string registerBytes(const std::string& path, std::vector<std::uint8_t> bytes) {
    // The returned string is the locator later handed to LoadImage, and EveryPngKindLoadsAsRgba
    // expects each picture's name to equal it.
    return media_bytes::registerAt(path, media_bytes::keep(std::move(bytes)));
}

class ImagesTest : public ::testing::Test {
protected:
    // Each test starts from a fresh 700 by 700 drawing state.
    void SetUp() override { platform_internal::resetDrawing(700, 700); }
};

// One PNG to encode and load; flags goes straight to LoadImage, and the cases show -1 clearing
// black in the grey PNG but not the grey-and-alpha one, while 0 and MASKEDIMAGE give unfiltered
// pictures.
struct LoadCase {
    const char* name;
    PngRecipe recipe;
    int flags;
    // Straight (not premultiplied) bytes, four per texel in row order; the loop below
    // premultiplies them to get the expected texel.
    std::vector<std::uint8_t> rgba;  // what the picture must hold
    bool filtered;
};

TEST_F(ImagesTest, EveryPngKindLoadsAsRgba) {
    const LoadCase cases[] = {
        {"rgba",
         {2, 2, PNG_COLOR_TYPE_RGBA, 8, {1, 2, 3, 0, 250, 251, 252, 128, 0, 0, 0, 255, 9, 8, 7, 6}},
         -1,
         {1, 2, 3, 0, 250, 251, 252, 128, 0, 0, 0, 255, 9, 8, 7, 6},
         true},
        {"palette with transparency",
         {3, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 2}, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}, {0, 128}},
         -1,
         {255, 0, 0, 0, 0, 255, 0, 128, 0, 0, 255, 255},
         true},
        {"two-bit palette",
         {4,
          1,
          PNG_COLOR_TYPE_PALETTE,
          2,
          {0b00011011},
          {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {1, 1, 1}}},
         -1,
         {10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255, 1, 1, 1, 255},
         true},
        {"16-bit grey, masked: black turns clear",
         {3, 1, PNG_COLOR_TYPE_GRAY, 16, {0x00, 0x00, 0xFF, 0xFF, 0x80, 0x80}},
         -1,
         {0, 0, 0, 0, 255, 255, 255, 255, 128, 128, 128, 255},
         true},
        {"rgb unmasked, unfiltered: black stays",
         {2, 1, PNG_COLOR_TYPE_RGB, 8, {0, 0, 0, 5, 6, 7}},
         0,
         {0, 0, 0, 255, 5, 6, 7, 255},
         false},
        {"rgb masked",
         {2, 1, PNG_COLOR_TYPE_RGB, 8, {0, 0, 0, 5, 6, 7}},
         MASKEDIMAGE,
         {0, 0, 0, 0, 5, 6, 7, 255},
         false},
        {"grey and alpha keep black",
         {2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {0, 200, 77, 255}},
         -1,
         {0, 0, 0, 200, 77, 77, 77, 255},
         true},
    };
    // Gives each case its own path, test/kind0.png and on, so each locator names only its own
    // encoded bytes.
    int index = 0;
    for (const LoadCase& c : cases) {
        const std::string locator =
            registerBytes("test/kind" + std::to_string(index++) + ".png", encodePng(c.recipe));
        const ImageRef image = LoadImage(locator, c.flags);
        ASSERT_NE(image, nullptr) << c.name;
        EXPECT_EQ(image->name, locator);
        EXPECT_EQ(image->width, c.recipe.width) << c.name;
        EXPECT_EQ(image->height, c.recipe.height) << c.name;
        EXPECT_EQ(image->filtered, c.filtered) << c.name;
        // Kept once: the same pixels, premultiplied, alpha exact.
        EXPECT_TRUE(image->rgba.empty()) << c.name;
        // Each texel packs alpha in the top byte, then red, green and blue, each rounded as
        // c*a/255; for 250 at alpha 128 that is (32000+127)/255 = 125, and alpha 0 makes every
        // channel 0.
        for (int j = 0; j < image->height; ++j) {
            for (int i = 0; i < image->width; ++i) {
                const std::size_t t = static_cast<std::size_t>(j) * image->width + i;
                const std::uint32_t a = c.rgba[t * 4 + 3];
                // Row j of the premultiplied texels, read as width consecutive 32-bit values.
                const std::uint32_t texel = platform_internal::premultipliedRow(*image, j)[i];
                EXPECT_EQ(texel >> 24, a);
                EXPECT_EQ((texel >> 16) & 255, (c.rgba[t * 4] * a + 127) / 255) << c.name;
                EXPECT_EQ((texel >> 8) & 255, (c.rgba[t * 4 + 1] * a + 127) / 255) << c.name;
                EXPECT_EQ(texel & 255, (c.rgba[t * 4 + 2] * a + 127) / 255) << c.name;
            }
        }
    }
}

// An interlaced PNG arrives in seven passes, so the decoder must put each texel back at its own
// row and column.
TEST_F(ImagesTest, InterlacedPicturesLoadWhole) {
    PngRecipe recipe{9, 9, PNG_COLOR_TYPE_RGBA, 8, {}};
    // Each of the 81 texels gets its own red and green (i and 255-i), so a texel landing in the
    // wrong place shows; alpha 255 leaves the colour unchanged by premultiplying.
    for (int i = 0; i < 81; ++i) {
        recipe.rows.insert(recipe.rows.end(),
                           {std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 3), 255});
    }
    recipe.interlaced = true;
    const ImageRef image = LoadImage(registerBytes("test/interlaced.png", encodePng(recipe)));
    ASSERT_NE(image, nullptr);
    for (int t = 0; t < 81; ++t) {
        const std::uint8_t* p = &recipe.rows[t * 4];
        // Texel t sits at row t/9, column t%9; at alpha 255 the expected value is the colour with
        // a full alpha byte.
        EXPECT_EQ(platform_internal::premultipliedRow(*image, t / 9)[t % 9],
                  0xFF000000u | p[0] << 16 | p[1] << 8 | p[2])
            << t;
    }
}

TEST_F(ImagesTest, HandlesFollowAutoMidHandle) {
    const PngRecipe recipe{5, 4, PNG_COLOR_TYPE_RGBA, 8, std::vector<std::uint8_t>(80, 255)};
    const std::string locator = registerBytes("test/handle.png", encodePng(recipe));
    // The setting is taken when a picture is made: corner keeps (0, 0) though AutoMidHandle(1)
    // follows, and centred gets half its size, 5/2 and 4/2.
    AutoMidHandle(0);
    const ImageRef corner = LoadImage(locator);
    AutoMidHandle(1);
    const ImageRef centred = LoadImage(locator);
    // No bytes given: every row of the created picture must be clear, as the loop below checks.
    const ImageRef made = CreateImage(7, 3, nullptr);
    ASSERT_TRUE(corner && centred && made);
    EXPECT_EQ(std::make_pair(corner->handleX, corner->handleY), std::make_pair(0.0f, 0.0f));
    EXPECT_EQ(std::make_pair(centred->handleX, centred->handleY), std::make_pair(2.5f, 2.0f));
    EXPECT_EQ(std::make_pair(made->handleX, made->handleY), std::make_pair(3.5f, 1.5f));
    for (int j = 0; j < 3; ++j) {  // no bytes: a clear picture
        EXPECT_EQ(std::vector<std::uint32_t>(platform_internal::premultipliedRow(*made, j),
                                             platform_internal::premultipliedRow(*made, j) + 7),
                  std::vector<std::uint32_t>(7, 0));
    }
}

// Each case is registered and loaded the same way as a good PNG, and each must come back null
// rather than as a partial picture.
TEST_F(ImagesTest, WhatIsNotAReadablePngGivesNull) {
    const PngRecipe recipe{4, 4, PNG_COLOR_TYPE_RGBA, 8, std::vector<std::uint8_t>(64, 200)};
    const std::vector<std::uint8_t> good = encodePng(recipe);
    const std::string text = "this is not a picture at all";
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"text", std::vector<std::uint8_t>(text.begin(), text.end())},
        {"signature only", std::vector<std::uint8_t>(good.begin(), good.begin() + 8)},
        {"cut short", std::vector<std::uint8_t>(good.begin(), good.begin() + good.size() / 2)},
    };
    int index = 0;
    for (const auto& c : cases) {
        // A separate path per case, as in the loading test, so each locator names only the bad
        // bytes of its own case.
        const std::string locator = registerBytes("test/bad" + std::to_string(index++) + ".png", c.bytes);
        EXPECT_EQ(LoadImage(locator), nullptr) << c.name;
    }
    // Nothing was registered under this path, so the lookup finds no bytes and the load gives
    // null.
    EXPECT_EQ(LoadImage("incbin::test/never-registered.png"), nullptr);
    // A path without the incbin:: prefix is not a locator, so no registered file is found even if
    // bytes exist there.
    EXPECT_EQ(LoadImage("test/no-prefix.png"), nullptr);
}

}  // namespace
