// The rasterizer: drawing state, blending against the exact formula, colour
// multiply, Cls, clipping, the exact and filtered picture paths, the font's
// cell placement, lines, ovals, the other blend modes and the headless record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "blend.h"
#include "internal.h"
#include "platform.h"
#include "raster.h"
#include "test_hooks.h"

namespace {

using platform_internal::framebuffer;

constexpr int kSize = 700;

std::uint32_t rgb(int r, int g, int b) {
    return (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) |
           static_cast<std::uint32_t>(b);
}
int red(std::uint32_t p) {
    return static_cast<int>((p >> 16) & 255);
}
int green(std::uint32_t p) {
    return static_cast<int>((p >> 8) & 255);
}
int blue(std::uint32_t p) {
    return static_cast<int>(p & 255);
}

// A picture of one colour.
ImageRef flatImage(int w, int h, int r, int g, int b, int a = 255) {
    std::vector<std::uint8_t> rgba;
    for (int i = 0; i < w * h; ++i)
        rgba.insert(rgba.end(), {std::uint8_t(r), std::uint8_t(g), std::uint8_t(b), std::uint8_t(a)});
    return CreateImage(w, h, rgba.data(), "flat");
}

// Straight-alpha texel c over screen d, alpha set `alpha`, tint t: the exact
// value of one channel.
double exactChannel(int c, int a, int d, double alpha, int t) {
    const double k = a / 255.0 * alpha;
    return c * (t / 255.0) * k + d * (1.0 - k);
}

class DrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform_internal::resetDrawing(kSize, kSize);
        AutoMidHandle(0);
    }
    static std::uint32_t pixel(int x, int y) {
        return framebuffer().pixels[static_cast<std::size_t>(y) * kSize + x];
    }
    static void fill(std::uint32_t colour) {
        std::fill(framebuffer().pixels.begin(), framebuffer().pixels.end(), colour);
    }
    // Pixels that differ from `background`.
    static std::set<std::pair<int, int>> changed(std::uint32_t background) {
        std::set<std::pair<int, int>> out;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                if (pixel(x, y) != background) out.insert({x, y});
            }
        }
        return out;
    }
};

TEST_F(DrawTest, SetAlphaClampsToZeroToOne) {
    const std::pair<float, float> cases[] = {{-0.5f, 0.0f}, {0.0f, 0.0f}, {0.3f, 0.3f},
                                             {1.0f, 1.0f},  {1.7f, 1.0f}, {std::nanf(""), 0.0f}};
    for (const auto& [set, read] : cases) {
        SetAlpha(set);
        EXPECT_EQ(GetAlpha(), read) << set;
    }
    // Above 1 draws fully opaque: a grey picture over white at alpha 1.7.
    fill(rgb(255, 255, 255));
    SetAlpha(1.7f);
    DrawImage(flatImage(1, 1, 10, 20, 30), 5, 5);
    EXPECT_EQ(pixel(5, 5), rgb(10, 20, 30));
}

TEST_F(DrawTest, StateDefaultsAndSetters) {
    int r, g, b;
    GetColor(r, g, b);
    EXPECT_EQ(std::make_tuple(r, g, b), std::make_tuple(255, 255, 255));
    SetColor(-4, 128, 300);  // held to 0..255
    GetColor(r, g, b);
    EXPECT_EQ(std::make_tuple(r, g, b), std::make_tuple(0, 128, 255));
    SetClsColor(1, 2, 3);
    GetClsColor(r, g, b);
    EXPECT_EQ(std::make_tuple(r, g, b), std::make_tuple(1, 2, 3));
    float sx, sy;
    SetScale(2.5f, -1.0f);
    GetScale(sx, sy);
    EXPECT_EQ(std::make_pair(sx, sy), std::make_pair(2.5f, -1.0f));
    SetRotation(-12.5f);
    EXPECT_EQ(GetRotation(), -12.5f);
}

// A half-alpha texel over a known colour, and a sweep of random texels,
// colours, alphas and tints against the exact formula: within 1 everywhere.
TEST_F(DrawTest, BlendingIsWithinOneOfExact) {
    struct Case {
        int r, g, b, a;  // texel, straight alpha
        std::uint32_t screen;
        float alpha;
        int tr, tg, tb;
    };
    std::vector<Case> cases = {
        {200, 100, 0, 128, rgb(0, 0, 255), 1.0f, 255, 255, 255},
        {200, 100, 0, 128, rgb(0, 0, 255), 0.5f, 255, 255, 255},
        {255, 255, 255, 255, rgb(0, 0, 0), 0.3f, 0, 0, 0},
        {255, 255, 255, 255, rgb(255, 255, 255), 0.3f, 0, 0, 0},
        {9, 250, 77, 1, rgb(3, 200, 90), 1.0f, 255, 128, 7},
    };
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < 3000; ++i) {
        const bool plain = i % 3 == 0;  // white at alpha 1: the untinted path
        cases.push_back({byte(random), byte(random), byte(random), byte(random),
                         rgb(byte(random), byte(random), byte(random)), plain ? 1.0f : unit(random),
                         plain ? 255 : byte(random), plain ? 255 : byte(random), plain ? 255 : byte(random)});
    }
    for (const Case& c : cases) {
        framebuffer().pixels[10 * kSize + 10] = c.screen;
        SetAlpha(c.alpha);
        SetColor(c.tr, c.tg, c.tb);
        DrawImage(flatImage(1, 1, c.r, c.g, c.b, c.a), 10, 10);
        const std::uint32_t out = pixel(10, 10);
        const double alpha = GetAlpha();
        ASSERT_NEAR(red(out), exactChannel(c.r, c.a, red(c.screen), alpha, c.tr), 1.0);
        ASSERT_NEAR(green(out), exactChannel(c.g, c.a, green(c.screen), alpha, c.tg), 1.0);
        ASSERT_NEAR(blue(out), exactChannel(c.b, c.a, blue(c.screen), alpha, c.tb), 1.0);
    }
}

// A flat colour over the screen (ovals, lines) in vector lanes, wide and
// narrow, gives the plain integers' very bytes: for every screen value in
// every channel, under fills of every kind (black at any alpha and opaque
// colours, which take one multiply a lane; any colour at any alpha; the
// shares an oval's edge takes; the extremes of what the screen keeps).
TEST_F(DrawTest, FlatFillLanesGiveThePlainIntegersBytes) {
    using platform_internal::Fill;
    std::vector<Fill> fills;
    for (const float alpha : {0.2f, 1.0f / 255.0f, 0.5f, 0.999f, 1.0f}) {
        fills.push_back(platform_internal::makeFill(0, 0, 0, alpha));
        fills.push_back(platform_internal::makeFill(255, 128, 3, alpha));
    }
    std::mt19937 random(99);
    for (int i = 0; i < 300; ++i) {
        fills.push_back(
            platform_internal::makeFill(static_cast<int>(random() % 256), static_cast<int>(random() % 256),
                                        static_cast<int>(random() % 256),
                                        i % 4 == 0 ? 1.0f : static_cast<float>(random() % 1001) / 1000.0f));
    }
    for (std::size_t i = 0, count = fills.size(); i < count; ++i) {
        for (const std::uint32_t share : {1u, 37u, 128u, 255u}) {
            Fill part = fills[i];
            part.red = fills[i].red * share >> 8, part.green = fills[i].green * share >> 8;
            part.blue = fills[i].blue * share >> 8,
            part.keep = 65536u - ((65536u - fills[i].keep) * share >> 8);
            fills.push_back(part);
        }
    }
    for (const std::uint32_t keep : {0u, 1u, 65535u, 65536u})
        fills.push_back(Fill{255 * (65536 - keep), 0, 97 * (65536 - keep), keep});
    // Every value in every channel, from an odd start, with a tail the lanes
    // leave over.
    constexpr int kPixels = 256 + 11;
    std::vector<std::uint32_t> screen(kPixels + 1);
    for (int i = 0; i < kPixels; ++i) screen[i + 1] = rgb(i % 256, 255 - i % 256, (i * 37) % 256);
    for (const bool wide : {true, false}) {
        platform_internal::useWideVectors(wide);
        for (const Fill& f : fills) {
            std::vector<std::uint32_t> lanes = screen, plain = screen;
            platform_internal::fillSpan(lanes.data() + 1, kPixels, f);
            platform_internal::fillSpanIntegers(plain.data() + 1, 0, kPixels, f);
            ASSERT_TRUE(lanes == plain) << f.red << " " << f.green << " " << f.blue << " " << f.keep << " "
                                        << (wide ? "wide" : "narrow");
        }
    }
    platform_internal::useWideVectors(true);
}

// The unscaled path copies solid runs, skips clear ones and blends the rest:
// every pixel of a picture with all three kinds of run, on a gradient, must
// match the exact formula, untinted and tinted.
TEST_F(DrawTest, ExactPathRunsMatchTheFormula) {
    const int w = 300, h = 4;
    std::vector<std::uint8_t> rgba;
    std::mt19937 random(7);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // clear 0..39, solid 40..119, noise 120..179, short runs 180..299
            int a = x < 40    ? 0
                    : x < 120 ? 255
                    : x < 180 ? static_cast<int>(random() % 256)
                              : ((x / 3) % 2) * 255;
            rgba.insert(rgba.end(),
                        {std::uint8_t(x), std::uint8_t(255 - x / 2), std::uint8_t(y * 60), std::uint8_t(a)});
        }
    }
    const ImageRef image = CreateImage(w, h, rgba.data());
    for (const auto& [alpha, tint] : {std::pair{1.0f, 255}, std::pair{0.6f, 100}}) {
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) framebuffer().pixels[y * kSize + x] = rgb(x % 256, y % 256, 90);
        }
        SetAlpha(alpha);
        SetColor(tint, 255, tint);
        DrawImage(image, 20, 30);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const std::uint8_t* t = &rgba[(y * w + x) * 4];
                const std::uint32_t out = pixel(20 + x, 30 + y);
                ASSERT_NEAR(red(out), exactChannel(t[0], t[3], (20 + x) % 256, alpha, tint), 1.0)
                    << x << "," << y;
                ASSERT_NEAR(green(out), exactChannel(t[1], t[3], (30 + y) % 256, alpha, 255), 1.0)
                    << x << "," << y;
                ASSERT_NEAR(blue(out), exactChannel(t[2], t[3], 90, alpha, tint), 1.0) << x << "," << y;
            }
        }
    }
}

TEST_F(DrawTest, ColourMultiplies) {
    const ImageRef image = flatImage(4, 4, 200, 100, 50);
    const struct {
        int r, g, b;
        std::uint32_t expected;
    } cases[] = {
        {255, 255, 255, rgb(200, 100, 50)},  // as stored
        {0, 0, 0, rgb(0, 0, 0)},             // a black silhouette
        {255, 0, 128, rgb(200, 0, 25)},
    };
    for (const auto& c : cases) {
        fill(rgb(9, 9, 9));
        SetColor(c.r, c.g, c.b);
        DrawImage(image, 100, 100);
        EXPECT_NEAR(red(pixel(101, 101)), red(c.expected), 1);
        EXPECT_NEAR(green(pixel(101, 101)), green(c.expected), 1);
        EXPECT_NEAR(blue(pixel(101, 101)), blue(c.expected), 1);
    }
}

TEST_F(DrawTest, ClsFillsWithTheClearColourOnly) {
    SetClsColor(12, 34, 56);
    SetColor(255, 0, 0);
    SetAlpha(0.3f);
    SetScale(0, 0);
    SetRotation(45);
    SetBlend(SOLIDBLEND);
    Cls();
    EXPECT_EQ(changed(rgb(12, 34, 56)).size(), 0u);
}

// A draw with alpha 0 or scale 0 leaves every pixel alone (and does no work).
TEST_F(DrawTest, NothingShowsAtAlphaOrScaleZero) {
    const ImageRef image = flatImage(50, 50, 255, 0, 0);
    const struct { float alpha, sx, sy; } cases[] = {{0.0f, 1, 1}, {-1.0f, 1, 1}, {1.0f, 0, 1}, {1.0f, 1, 0}};
    for (const auto& c : cases) {
        SetAlpha(c.alpha);
        SetScale(c.sx, c.sy);
        DrawImage(image, 300, 300);
        DrawText("HELLO", 300, 300);
        DrawOval(300, 300, 50, 50);
        DrawLine(300, 300, 400, 400);
        EXPECT_EQ(changed(0).size(), 0u) << c.alpha << " " << c.sx << " " << c.sy;
    }
}

// Unscaled and unturned (also at 360 degrees), pictures are copied exactly:
// column c takes the texel under its centre, and row r of the rows from
// trunc(top) to trunc(bottom) the texel row under its step. At whole-pixel
// positions that is a plain copy, one texel per pixel. Pictures
// hanging off any edge are clipped.
TEST_F(DrawTest, UnscaledPicturesAreCopiedExactly) {
    std::vector<std::uint8_t> rgba;
    for (int j = 0; j < 5; ++j) {
        for (int i = 0; i < 7; ++i)
            rgba.insert(rgba.end(), {std::uint8_t(i * 30), std::uint8_t(j * 50), 77, 255});
    }
    AutoMidHandle(1);
    const ImageRef image = CreateImage(7, 5, rgba.data());
    EXPECT_EQ(image->handleX, 3.5f);
    EXPECT_EQ(image->handleY, 2.5f);
    const struct {
        float rotation, x, y;
    } cases[] = {{0, 100, 100}, {360, 100, 100}, {-720, 100, 100},
                 {0, 1, 1},     {0, 698, 698},   {0, 100.25f, 99.75f}};
    for (const auto& c : cases) {
        fill(0);
        SetRotation(c.rotation);
        DrawImage(image, c.x, c.y);
        const double left = c.x - 3.5, top = c.y - 2.5;
        const int firstRow = static_cast<int>(top), rows = static_cast<int>(top + 5) - firstRow;
        std::size_t covered = 0;
        for (int py = firstRow; py < firstRow + rows; ++py) {
            const int j = static_cast<int>((py - firstRow + 0.5) * 5 / rows);
            for (int px = static_cast<int>(left); px < static_cast<int>(left + 7); ++px) {
                const int i = std::clamp(static_cast<int>(std::floor(px + 0.5 - left)), 0, 6);
                if (px < 0 || py < 0 || px >= kSize || py >= kSize) continue;
                ++covered;
                ASSERT_EQ(pixel(px, py), rgb(i * 30, j * 50, 77))
                    << c.rotation << " " << c.x << " " << px << "," << py;
            }
        }
        EXPECT_EQ(changed(0).size(), covered);
    }
    // At a whole-pixel position, handle (3.5, 2.5): texel (i, j) on (x - 4 + i, y - 3 + j).
    fill(0);
    SetRotation(0);
    DrawImage(image, 200, 200);
    EXPECT_EQ(pixel(196, 197), rgb(0, 0, 77));
    EXPECT_EQ(pixel(202, 201), rgb(180, 200, 77));
    EXPECT_EQ(pixel(195, 197), 0u);
    EXPECT_EQ(pixel(203, 201), 0u);
}

TEST_F(DrawTest, ScaledPicturesAreSmoothedUnlessUnfiltered) {
    const std::uint8_t rgba[] = {0, 0, 0, 255, 255, 255, 255, 255};  // black | white
    const ImageRef smooth = CreateImage(2, 1, rgba);
    ImageRef crisp = CreateImage(2, 1, rgba);
    crisp->filtered = false;
    SetScale(20, 4);
    for (const auto& [image, wantGreys] : {std::pair{smooth, true}, std::pair{crisp, false}}) {
        fill(rgb(0, 0, 255));
        DrawImage(image, 100, 100);
        int previous = -1, greys = 0;
        for (int x = 100; x < 140; ++x) {
            const int v = red(pixel(x, 101));
            EXPECT_GE(v, previous) << x;  // black rising to white
            previous = v;
            greys += v > 0 && v < 255;
        }
        EXPECT_EQ(red(pixel(100, 101)), 0);  // the edges hold their texels
        EXPECT_EQ(red(pixel(139, 101)), 255);
        EXPECT_EQ(greys > 0, wantGreys);
    }
}

// Pictures hanging off the screen, huge, turned or placed absurdly never
// write outside the framebuffer; a picture covering the screen covers it all.
TEST_F(DrawTest, EverythingIsClipped) {
    AutoMidHandle(1);
    const ImageRef image = flatImage(50, 50, 255, 255, 255);
    const struct {
        float sx, sy, rotation, x, y;
        bool coversAll;
    } cases[] = {
        {1, 1, 0, -10, -10, false},           {40, 40, 30, 350, 350, true},
        {-40, 40, 0, 690, 690, false},        {1e9f, 1e9f, 10, 0, 0, false},
        {1, 1, 0, 1e30f, 0, false},           {1, 1, 0, std::nanf(""), 0, false},
        {1, 1, std::nanf(""), 10, 10, false},
    };
    for (const auto& c : cases) {
        fill(0);
        SetScale(c.sx, c.sy);
        SetRotation(c.rotation);
        DrawImage(image, c.x, c.y);
        DrawText("CLIP", c.x, c.y);
        DrawOval(c.x, c.y, 50, 50);
        DrawLine(c.x, c.y, c.x + 1000, c.y - 1000);
        EXPECT_EQ(framebuffer().pixels.size(), static_cast<std::size_t>(kSize * kSize));
        if (c.coversAll) {
            EXPECT_EQ(changed(rgb(255, 255, 255)).size(), 0u);
        }
    }
}

// What a picture covers on screen is what the scan that the picture test
// walks reports: an opaque picture, scaled and turned, against the scan.
TEST_F(DrawTest, DrawnCoverageIsTheScannedCoverage) {
    AutoMidHandle(1);
    const ImageRef image = flatImage(30, 20, 200, 100, 50);
    const struct {
        float sx, sy, rotation, x, y;
    } cases[] = {
        {1.7f, 0.8f, 33, 350, 350}, {1, 1, 0, 350.5f, 349.5f},    {2, 2, 45, 10, 20},
        {0.3f, 3, 90, 600, 100},    {-1.5f, 1.2f, 180, 200, 500}, {1, -1, 271.5f, 699, 0},
        {6, 0.5f, -17, 350, 690},   {1, 1, 12.25f, 0, 0},
    };
    for (const auto& c : cases) {
        fill(0);
        SetScale(c.sx, c.sy);
        SetRotation(c.rotation);
        DrawImage(image, c.x, c.y);
        std::set<std::pair<int, int>> scanned;
        platform_internal::QuadScan scan(platform_internal::placeImage(*image, c.x, c.y));
        for (int y = scan.top(); y < scan.bottom(); ++y) {
            const platform_internal::QuadRow row = scan.row(y);
            for (int x = row.x0; x < row.x1; ++x) {
                if (x >= 0 && y >= 0 && x < kSize && y < kSize) scanned.insert({x, y});
            }
        }
        EXPECT_FALSE(scanned.empty());
        EXPECT_EQ(changed(0), scanned) << c.sx << " " << c.sy << " " << c.rotation;
    }
}

// "LOADING..." at scale 6 from (100, 300), black at alpha 0.3 on white: cell
// k covers 100 + 48k .. 148 + 48k by 300 .. 396, each glyph pixel a 6 x 6
// block of grey; nothing else changes.
TEST_F(DrawTest, TextCellsAtScaleSix) {
    fill(rgb(255, 255, 255));
    SetColor(0, 0, 0);
    SetAlpha(0.3f);
    SetScale(6, 6);
    const std::string text = "LOADING...";
    DrawText(text, 100, 300);
    int minX = kSize, maxX = 0, minY = kSize, maxY = 0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            bool set = false;
            if (x >= 100 && x < 580 && y >= 300 && y < 396) {
                const int cell = (x - 100) / 48, gx = (x - 100) % 48 / 6, gy = (y - 300) / 6;
                set = (platform_internal::glyphRow(text[cell], gy) & (0x80 >> gx)) != 0;
            }
            const std::uint32_t p = pixel(x, y);
            if (set) {
                ASSERT_NEAR(red(p), 178.5, 1.0) << x << "," << y;
                ASSERT_TRUE(red(p) == green(p) && green(p) == blue(p));
                minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y),
                maxY = std::max(maxY, y);
            } else {
                ASSERT_EQ(p, rgb(255, 255, 255)) << x << "," << y;
            }
        }
    }
    // The glyphs reach into the first and last cells and fill the box.
    EXPECT_LT(minX, 148);
    EXPECT_GE(maxX, 532);
    EXPECT_GE(minY, 300);
    EXPECT_LT(maxY, 396);
}

// Turned text: the pen moves along the turned x axis and each cell turns
// about its own top-left corner; codes outside 32..127 advance as blanks.
TEST_F(DrawTest, TextTurnsAndAdvancesAlongItsAxis) {
    SetRotation(90);
    const std::string text =
        "A\x01"
        "B~";
    DrawText(text, 100, 100);
    // At 90 degrees glyph pixel (gx, gy) of cell k lands on (99 - gy, 100 + 8k + gx).
    std::size_t count = 0;
    for (int y = 90; y < 150; ++y) {
        for (int x = 70; x < 110; ++x) {
            bool on = false;
            const int k = (y - 100) / 8, gx = (y - 100) % 8, gy = 99 - x;
            if (y >= 100 && k < 4 && gy >= 0 && gy < 16) {
                on = (platform_internal::glyphRow(static_cast<unsigned char>(text[k]), gy) & (0x80 >> gx)) !=
                     0;
            }
            ASSERT_EQ(pixel(x, y), on ? rgb(255, 255, 255) : 0u) << x << "," << y;
            count += on;
        }
    }
    EXPECT_EQ(changed(0).size(), count);
}

TEST_F(DrawTest, FontCoversPrintableCodesOnly) {
    int blank = 0;
    for (int code = 0; code < 256; ++code) {
        std::uint8_t bits = 0;
        for (int row = 0; row < 16; ++row) bits |= platform_internal::glyphRow(code, row);
        const bool printable = code >= 33 && code <= 127;
        EXPECT_EQ(bits != 0, printable) << code;
        blank += bits == 0;
    }
    EXPECT_EQ(blank, 256 - 95);
    EXPECT_EQ(platform_internal::glyphImage(31), nullptr);
    EXPECT_NE(platform_internal::glyphImage(32), nullptr);
}

TEST_F(DrawTest, LinesPlotEachPixelOnceWithTheEndOptional) {
    const struct {
        float x1, y1, x2, y2;
        int last;
        std::size_t pixels;
    } cases[] = {
        {240, 280, 450, 280, 1, 211}, {240, 280, 450, 280, 0, 210}, {10, 10, 10, 30, 1, 21},
        {30, 30, 10, 10, 1, 21},      {5, 5, 5, 5, 1, 1},           {5, 5, 5, 5, 0, 0},
        {-100, 5, 800, 5, 1, 700},    {10, 20, 50, 30, 1, 41},      {600, -50, 600, 750, 0, 700},
    };
    SetAlpha(0.5f);
    for (const auto& c : cases) {
        fill(0);
        DrawLine(c.x1, c.y1, c.x2, c.y2, c.last);
        const auto pixels = changed(0);
        EXPECT_EQ(pixels.size(), c.pixels) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
        for (const auto& [x, y] : pixels) ASSERT_EQ(pixel(x, y), rgb(128, 128, 128));  // blended once
    }
    fill(0);
    DrawLine(240, 280, 450, 280, 1);
    EXPECT_NE(pixel(240, 280), 0u);
    EXPECT_NE(pixel(450, 280), 0u);
}

// Black ovals on white: a pixel whose square lies wholly inside the ellipse
// is black, one wholly outside is untouched, and the edge pixels between
// take the share of their square that lies inside, so the shading adds up
// to the ellipse's area (a pixel-centre test misses it by up to a pixel
// round the rim) and the edge shows no stairs. Turned and scaled ovals keep
// their area.
TEST_F(DrawTest, OvalsCoverTheInscribedEllipseWithSmoothEdges) {
    const struct {
        float x, y, w, h, sx, sy, rotation;
    } cases[] = {
        {240, 240, 220, 220, 1, 1, 0},      {100, 50, 41, 17, 1, 1, 0},
        {0.5f, 0.5f, 3, 3, 1, 1, 0},        {10.3f, 20.7f, 50.5f, 30.25f, 1, 1, 0},
        {300, 300, 60, 20, 1.5f, 0.7f, 30},
    };
    for (const auto& c : cases) {
        fill(rgb(255, 255, 255));
        SetColor(0, 0, 0);
        SetScale(c.sx, c.sy);
        SetRotation(c.rotation);
        DrawOval(c.x, c.y, c.w, c.h);
        const double cx = c.x + c.w / 2.0, cy = c.y + c.h / 2.0, ra = c.w / 2.0, rb = c.h / 2.0;
        double shaded = 0.0;
        int partial = 0;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                const std::uint32_t p = pixel(x, y);
                ASSERT_TRUE(red(p) == green(p) && green(p) == blue(p)) << x << "," << y;
                shaded += (255 - red(p)) / 255.0;
                partial += p != 0u && p != rgb(255, 255, 255);
                if (c.rotation != 0) continue;
                // The square's nearest and farthest points from the centre.
                auto inside = [&](double px, double py) {
                    return (px - cx) * (px - cx) / (ra * ra) + (py - cy) * (py - cy) / (rb * rb);
                };
                const double nx = std::clamp(cx, 1.0 * x, x + 1.0), ny = std::clamp(cy, 1.0 * y, y + 1.0);
                const double fx = x + 0.5 < cx ? x : x + 1.0, fy = y + 0.5 < cy ? y : y + 1.0;
                if (inside(nx, ny) > 1.0 + 1e-9) {
                    ASSERT_EQ(p, rgb(255, 255, 255)) << x << "," << y;
                    continue;
                }
                if (inside(fx, fy) < 1.0 - 1e-9) {
                    ASSERT_EQ(p, 0u) << x << "," << y;
                }
                // Symmetric about the centre.
                const int mx = static_cast<int>(std::lround(2 * cx)) - 1 - x;
                const int my = static_cast<int>(std::lround(2 * cy)) - 1 - y;
                if (2 * cx == std::round(2 * cx) && 2 * cy == std::round(2 * cy) && mx >= 0 && my >= 0) {
                    ASSERT_NEAR(red(p), red(pixel(mx, my)), 1) << x << "," << y;
                }
            }
        }
        const double area = 3.14159265358979 * ra * rb * c.sx * c.sy;
        EXPECT_NEAR(shaded, area, 0.003 * area + 1.0) << c.w << "x" << c.h;
        if (c.w >= 10) {
            EXPECT_GT(partial, (c.w + c.h) * std::min(c.sx, c.sy)) << c.w << "x" << c.h;
        }
    }
    // The game's disc at the run-start radius: centre filled, box corners not.
    SetScale(1, 1);
    SetRotation(0);
    fill(rgb(255, 255, 255));
    DrawOval(240, 240, 220, 220);
    EXPECT_EQ(pixel(350, 350), 0u);
    EXPECT_EQ(pixel(240, 240), rgb(255, 255, 255));
    EXPECT_EQ(pixel(459, 459), rgb(255, 255, 255));
    // The shading follows the alpha in force: half as dark at alpha 0.5.
    fill(rgb(255, 255, 255));
    SetAlpha(0.5f);
    DrawOval(240, 240, 220, 220);
    EXPECT_EQ(pixel(350, 350), rgb(128, 128, 128));
    for (int x = 238; x < 246; ++x) EXPECT_GE(red(pixel(x, 300)), 127) << x;
    SetAlpha(1.0f);
    // A negative width or height reaches left or up from the corner.
    fill(rgb(255, 255, 255));
    DrawOval(100, 100, -20, 10);
    const auto flipped = changed(rgb(255, 255, 255));
    fill(rgb(255, 255, 255));
    DrawOval(80, 100, 20, 10);
    EXPECT_EQ(flipped, changed(rgb(255, 255, 255)));
    // Nothing for an empty box.
    fill(rgb(255, 255, 255));
    DrawOval(100, 100, 0, 10);
    EXPECT_TRUE(changed(rgb(255, 255, 255)).empty());
}

// Solid draws every texel opaque, masked draws texels at alpha 128 or more
// opaque and no others; neither reads the alpha set. The colour is what the
// picture's premultiplied pixels keep of it: a step off where translucent,
// black where clear. An unknown mode leaves the one in force.
TEST_F(DrawTest, SolidAndMaskedBlendModes) {
    const std::uint8_t rgba[] = {200, 10, 10, 0, 10, 200, 10, 127, 10, 10, 200, 128};
    const ImageRef image = CreateImage(3, 1, rgba);
    const struct {
        int mode;
        std::uint32_t p0, p1, p2;
    } cases[] = {
        {SOLIDBLEND, rgb(0, 0, 0), rgb(10, 201, 10), rgb(10, 10, 199)},
        {MASKBLEND, rgb(1, 2, 3), rgb(1, 2, 3), rgb(10, 10, 199)},
    };
    for (const auto& c : cases) {
        fill(rgb(1, 2, 3));
        SetBlend(c.mode);
        SetBlend(42);
        SetAlpha(0.1f);
        SetScale(1, 1.5f);  // any transform
        DrawImage(image, 10, 10);
        EXPECT_EQ(pixel(10, 10), c.p0) << c.mode;
        EXPECT_EQ(pixel(11, 10), c.p1) << c.mode;
        EXPECT_EQ(pixel(12, 10), c.p2) << c.mode;
    }
}

TEST_F(DrawTest, BadPicturesDrawNothing) {
    ImageRef broken = std::make_shared<Image>();
    broken->width = 4;
    broken->height = 4;  // but no pixels
    DrawImage(broken, 10, 10);
    DrawImage(nullptr, 10, 10);
    DrawImage(flatImage(4, 4, 255, 255, 255), 10, 10, 1);  // no frame 1
    EXPECT_TRUE(changed(0).empty());
    // A picture built by hand is prepared on first draw.
    ImageRef byHand = std::make_shared<Image>();
    byHand->width = 1;
    byHand->height = 1;
    byHand->rgba = {9, 8, 7, 255};
    DrawImage(byHand, 3, 3);
    EXPECT_EQ(pixel(3, 3), rgb(9, 8, 7));
    EXPECT_EQ(CreateImage(0, 5, nullptr), nullptr);
    EXPECT_EQ(CreateImage(-1, 5, nullptr), nullptr);
}

TEST_F(DrawTest, HeadlessRecordsEveryCall) {
    headless::Use();
    AutoMidHandle(1);
    const ImageRef image = flatImage(8, 6, 1, 1, 1);
    image->name = "incbin::assets/images/x.png";
    SetClsColor(5, 6, 7);
    SetColor(10, 20, 30);
    SetScale(2, 3);
    SetRotation(15);
    SetAlpha(1.5f);
    Cls();
    DrawImage(image, 1, 2);
    DrawText("HI", 3, 4);
    DrawLine(5, 6, 8, 10);
    SetAlpha(0);
    DrawOval(9, 10, 11, 12);
    const auto& calls = headless::CurrentDraws();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].kind, headless::DrawCall::kCls);
    EXPECT_EQ(std::make_tuple(calls[0].red, calls[0].green, calls[0].blue), std::make_tuple(5, 6, 7));
    const struct {
        headless::DrawCall::Kind kind;
        const char* name;
        float x, y, w, h, alpha;
    } expected[] = {
        {headless::DrawCall::kImage, "incbin::assets/images/x.png", 1, 2, 8, 6, 1},
        {headless::DrawCall::kText, "HI", 3, 4, 16, 16, 1},
        {headless::DrawCall::kLine, "", 5, 6, 3, 4, 1},
        {headless::DrawCall::kOval, "", 9, 10, 11, 12, 0},
    };
    for (int i = 0; i < 4; ++i) {
        const headless::DrawCall& call = calls[i + 1];
        EXPECT_EQ(call.kind, expected[i].kind) << i;
        EXPECT_EQ(call.name, expected[i].name) << i;
        EXPECT_EQ(std::make_tuple(call.x, call.y, call.width, call.height),
                  std::make_tuple(expected[i].x, expected[i].y, expected[i].w, expected[i].h))
            << i;
        EXPECT_EQ(call.alpha, expected[i].alpha) << i;
        EXPECT_EQ(std::make_tuple(call.scaleX, call.scaleY, call.rotation),
                  std::make_tuple(2.0f, 3.0f, 15.0f))
            << i;
        EXPECT_EQ(std::make_tuple(call.red, call.green, call.blue), std::make_tuple(10, 20, 30)) << i;
    }
}

}  // namespace

namespace {

// A busy frame: translucent layers, turned, scaled and tinted pictures of
// random texels, text.
void drawBusyFrame() {
    std::mt19937 random(7);
    std::vector<std::uint8_t> texels(64 * 48 * 4);
    for (auto& t : texels) t = static_cast<std::uint8_t>(random());
    const ImageRef noisy = CreateImage(64, 48, texels.data(), "noisy");
    const ImageRef layer = flatImage(kSize, kSize, 40, 90, 200, 100);
    AutoMidHandle(1);
    SetClsColor(20, 30, 40);
    Cls();
    SetAlpha(1);
    DrawImage(layer, 350, 350);
    for (int i = 0; i < 60; ++i) {
        SetColor(static_cast<int>(random() % 256), 255, static_cast<int>(random() % 256));
        SetAlpha(static_cast<float>(random() % 100) / 99.0f);
        SetScale(0.3f + static_cast<float>(random() % 50) / 10.0f,
                 0.5f + static_cast<float>(random() % 30) / 10.0f);
        SetRotation(static_cast<float>(random() % 720) - 360.0f);
        DrawImage(noisy, static_cast<float>(random() % 760) - 30.0f,
                  static_cast<float>(random() % 760) - 30.0f);
    }
    SetScale(2.5f, 2.5f);
    SetRotation(17);
    DrawText("THE NARROW LOOPS", 60, 200);
}

}  // namespace

// Machines without AVX2 take the SSE2 loops, which this one would never run
// past a row's last pixels: both must give the same bytes.
TEST_F(DrawTest, NarrowAndWideLoopsDrawTheSameBytes) {
    drawBusyFrame();
    const std::vector<std::uint32_t> wide = framebuffer().pixels;
    platform_internal::resetDrawing(kSize, kSize);
    platform_internal::useWideVectors(false);
    drawBusyFrame();
    platform_internal::useWideVectors(true);
    EXPECT_TRUE(framebuffer().pixels == wide);
}

namespace {

// A picture mostly clear, in blobs and thin rings, turned and scaled about
// the screen at scale 1 and above, where drawing skips the clear areas.
void drawHoleyFrame() {
    std::mt19937 random(3);
    constexpr int kSide = 120;
    std::vector<std::uint8_t> texels(kSide * kSide * 4, 0);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const int d = (x - 60) * (x - 60) + (y - 60) * (y - 60);
            const bool blob = (x / 20 + y / 20) % 3 == 0 && x % 20 > 6;
            if (!blob && !(d > 2500 && d < 2700) && random() % 97 != 0) continue;
            std::uint8_t* t = &texels[(y * kSide + x) * 4];
            t[0] = static_cast<std::uint8_t>(random()), t[1] = 200, t[2] = static_cast<std::uint8_t>(x);
            t[3] = static_cast<std::uint8_t>(random() % 3 == 0 ? 255 : random());
        }
    }
    const ImageRef holey = CreateImage(kSide, kSide, texels.data(), "holey");
    AutoMidHandle(1);
    SetClsColor(60, 50, 40);
    Cls();
    for (int i = 0; i < 40; ++i) {
        SetAlpha(static_cast<float>(random() % 100) / 99.0f);
        const float scale = 1.0f + static_cast<float>(random() % 30) / 10.0f;
        SetScale(scale, i % 2 ? scale : 1.0f);
        SetRotation(static_cast<float>(random() % 720) - 360.0f);
        DrawImage(holey, static_cast<float>(random() % 760) - 30.0f,
                  static_cast<float>(random() % 760) - 30.0f);
    }
}

}  // namespace

// Skipping the clear areas of a smoothed picture changes no pixel, in the
// wide loops and the narrow ones.
TEST_F(DrawTest, SkippingClearAreasDrawsTheSameBytes) {
    for (const bool wide : {true, false}) {
        platform_internal::useWideVectors(wide);
        platform_internal::resetDrawing(kSize, kSize);
        drawHoleyFrame();
        const std::vector<std::uint32_t> skipped = framebuffer().pixels;
        platform_internal::resetDrawing(kSize, kSize);
        platform_internal::skipClearCells(false);
        drawHoleyFrame();
        platform_internal::skipClearCells(true);
        EXPECT_TRUE(framebuffer().pixels == skipped) << (wide ? "wide" : "narrow");
    }
    platform_internal::useWideVectors(true);
}
