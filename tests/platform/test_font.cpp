// The built-in font's glyphs: the characters a player could take for one
// another (the digits among themselves, and each of them beside the letter
// it resembles) differ by a clear stroke at every scale the game draws text,
// and no glyph reaches the cell's last column, so letters never run together.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "internal.h"
#include "platform.h"
#include "raster.h"

namespace {

using platform_internal::framebuffer;

constexpr int kSize = 700;

class FontTest : public ::testing::Test {
protected:
    void SetUp() override { platform_internal::resetDrawing(kSize, kSize); }

    // The pixels of one character drawn white on black at (0, 0) and the
    // given whole scale: its whole cell, row by row.
    static std::vector<bool> drawn(char c, int scale) {
        std::fill(framebuffer().pixels.begin(), framebuffer().pixels.end(), 0u);
        SetScale(static_cast<float>(scale), static_cast<float>(scale));
        DrawText(std::string(1, c), 0, 0);
        std::vector<bool> cell;
        for (int y = 0; y < 16 * scale; ++y) {
            for (int x = 0; x < 8 * scale; ++x)
                cell.push_back(framebuffer().pixels[static_cast<std::size_t>(y) * kSize + x] != 0u);
        }
        return cell;
    }
};

// A pair that differs by fewer pixels than a stroke's worth reads as either
// character: the old zero and eight differed in 4 of their 128.
TEST_F(FontTest, LookAlikesDifferByAClearStrokeAtEveryScale) {
    std::vector<std::pair<char, char>> pairs;
    const std::string digits = "0123456789";
    for (size_t i = 0; i < digits.size(); ++i) {
        for (size_t j = i + 1; j < digits.size(); ++j) pairs.push_back({digits[i], digits[j]});
    }
    for (const auto& pair : {std::pair{'0', 'O'},
                             {'0', 'D'},
                             {'8', 'B'},
                             {'6', 'G'},
                             {'1', 'I'},
                             {'5', 'S'},
                             {'2', 'Z'},
                             {'V', 'U'}}) {
        pairs.push_back(pair);
    }
    for (int scale = 1; scale <= 6; ++scale) {
        for (const auto& [a, b] : pairs) {
            const std::vector<bool> first = drawn(a, scale), second = drawn(b, scale);
            int differ = 0;
            for (size_t k = 0; k < first.size(); ++k) differ += first[k] != second[k];
            // V against U needs more: at a glance only the foot tells them apart.
            const int stroke = a == 'V' ? 12 : 8;
            EXPECT_GE(differ, stroke * scale * scale) << a << " and " << b << " at scale " << scale;
        }
    }
}

// A name holds the digits, the signs from the colon to the at sign and the
// capitals (codes 48 to 90), one at a time, picked with Up and Down: each of
// them must read as itself beside every other, by a stroke's worth of pixels.
TEST_F(FontTest, EveryTwoNameCharactersDifferByAStroke) {
    std::vector<std::vector<bool>> glyphs;
    for (char c = '0'; c <= 'Z'; ++c) glyphs.push_back(drawn(c, 1));
    int closest = 1 << 30;
    std::string closestPair;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        for (size_t j = i + 1; j < glyphs.size(); ++j) {
            int differ = 0;
            for (size_t k = 0; k < glyphs[i].size(); ++k) differ += glyphs[i][k] != glyphs[j][k];
            const std::string pair{static_cast<char>('0' + i), ' ', static_cast<char>('0' + j)};
            EXPECT_GE(differ, 8) << pair;
            if (differ < closest) closest = differ, closestPair = pair;
        }
    }
    std::printf("closest name characters: %s, %d pixels apart\n", closestPair.c_str(), closest);
}

TEST_F(FontTest, NoGlyphReachesTheLastColumnOfItsCell) {
    for (int code = platform_internal::kFirstGlyph; code <= platform_internal::kLastGlyph; ++code) {
        for (int row = 0; row < platform_internal::kGlyphHeight; ++row)
            EXPECT_EQ(platform_internal::glyphRow(code, row) & 1, 0) << "code " << code << " row " << row;
    }
}

}  // namespace
