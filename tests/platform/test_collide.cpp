// The picture test: the one-to-one placement of an unturned picture, edges
// that touch and edges that do not, turned and scaled pairs, the alpha 128
// cut, what it ignores, bad input, and that it agrees with what is drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "image.h"
#include "internal.h"
#include "platform.h"

namespace {

// A white w x h picture, every texel at alpha `alpha`.
ImageRef solid(int w, int h, int alpha = 255) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4, 255);
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = static_cast<std::uint8_t>(alpha);
    return CreateImage(w, h, rgba.data(), "solid");
}

// A w x h picture clear but for texel (i, j).
ImageRef dot(int w, int h, int i, int j) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4, 0);
    rgba[(static_cast<std::size_t>(j) * w + i) * 4 + 3] = 255;
    return CreateImage(w, h, rgba.data(), "dot");
}

class CollideTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform_internal::resetDrawing(700, 700);
        AutoMidHandle(1);
    }
};

// A 50 x 50 picture at (X, Y) puts its texel (i, j) on pixel (X - 25 + i,
// Y - 25 + j): a probe solid only on the one pixel (px, py) finds each texel
// there and nowhere around it.
TEST_F(CollideTest, UnturnedPicturesMapOneToOne) {
    const int X = 300, Y = 200;
    const ImageRef probe = dot(2, 2, 1, 1);  // at (px, py) it is solid on pixel (px, py) only
    const std::pair<int, int> texels[] = {{0, 0}, {49, 0}, {0, 49}, {49, 49}, {17, 30}};
    for (const auto& [i, j] : texels) {
        const ImageRef picture = dot(50, 50, i, j);
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const int px = X - 25 + i + dx, py = Y - 25 + j + dy;
                EXPECT_EQ(ImagesCollide(picture, X, Y, 0, probe, px, py, 0), dx == 0 && dy == 0)
                    << "texel " << i << "," << j << " probe " << px << "," << py;
            }
        }
    }
    // The whole picture covers columns X - 25 .. X + 24 and no more.
    const ImageRef whole = solid(50, 50);
    const struct {
        int px;
        bool hit;
    } columns[] = {{X - 26, false}, {X - 25, true}, {X + 24, true}, {X + 25, false}};
    for (const auto& c : columns) {
        EXPECT_EQ(ImagesCollide(whole, X, Y, 0, probe, c.px, Y, 0), c.hit) << c.px;
        EXPECT_EQ(ImagesCollide(whole, X, Y, 0, probe, X, Y - X + c.px, 0), c.hit) << "row " << c.px;
    }
}

struct PairCase {
    const char* name;
    float sx, sy, rotation;
    int dx, dy;  // the second picture's offset from the first
    bool hit;
    int x = 350, y = 350;  // the first picture
};

// Two solid 50 x 50 pictures under one scale and rotation.
TEST_F(CollideTest, EdgesTouchingTurnedAndScaled) {
    const PairCase cases[] = {
        {"side by side, 50 apart", 1, 1, 0, 50, 0, false},
        {"side by side, 49 apart", 1, 1, 0, 49, 0, true},
        {"stacked, 50 apart", 1, 1, 0, 0, 50, false},
        {"stacked, 49 apart", 1, 1, 0, 0, -49, true},
        {"corner to corner", 1, 1, 0, 49, 49, true},
        {"corner, one column off", 1, 1, 0, 50, 49, false},
        {"left side, 50 apart", 1, 1, 0, -50, 0, false},
        {"scale 2, 99 apart", 2, 2, 0, 99, 0, true},
        {"scale 2, 100 apart", 2, 2, 0, 100, 0, false},
        {"scale 0.5, 24 apart", 0.5f, 0.5f, 0, 24, 0, true},
        {"scale 0.5, 25 apart", 0.5f, 0.5f, 0, 25, 0, false},
        {"wide and flat, 99 apart across", 2, 0.5f, 0, 99, 0, true},
        {"wide and flat, 25 apart down", 2, 0.5f, 0, 0, 25, false},
        {"turned 90: the axes swap", 2, 0.5f, 90, 0, 99, true},
        {"turned 90, 25 apart across", 2, 0.5f, 90, 25, 0, false},
        {"diagonal neighbours overlap unturned", 1, 1, 0, 40, 40, true},
        {"diagonal neighbours part when turned 45", 1, 1, 45, 40, 40, false},
        {"turned 45, tips overlapping", 1, 1, 45, 60, 0, true},
        {"turned 45, tips apart", 1, 1, 45, 75, 0, false},
        {"mirrored by a negative scale", -1, 1, 0, 49, 0, true},
        {"far off the screen, no clipping", 1, 1, 30, 0, 0, true, -5000, 9000},
    };
    const ImageRef a = solid(50, 50), b = solid(50, 50);
    for (const PairCase& c : cases) {
        SetScale(c.sx, c.sy);
        SetRotation(c.rotation);
        EXPECT_EQ(ImagesCollide(a, c.x, c.y, 0, b, c.x + c.dx, c.y + c.dy, 0), c.hit) << c.name;
        EXPECT_EQ(ImagesCollide(b, c.x + c.dx, c.y + c.dy, 0, a, c.x, c.y, 0), c.hit)
            << c.name << " (swapped)";
    }
}

// Texels count at alpha 128 and above; the colour and alpha set for drawing
// play no part.
TEST_F(CollideTest, OnlyTexelsAtAlpha128OrMoreCount) {
    const ImageRef b = solid(50, 50);
    const struct {
        int alpha;
        bool hit;
    } cases[] = {{0, false}, {127, false}, {128, true}, {255, true}};
    for (const auto& c : cases) {
        SetAlpha(0);
        SetColor(0, 0, 0);
        EXPECT_EQ(ImagesCollide(solid(50, 50, c.alpha), 300, 300, 0, b, 310, 310, 0), c.hit) << c.alpha;
    }
}

TEST_F(CollideTest, BadInputNeverCollides) {
    const ImageRef a = solid(50, 50);
    EXPECT_FALSE(ImagesCollide(nullptr, 0, 0, 0, a, 0, 0, 0));
    EXPECT_FALSE(ImagesCollide(a, 0, 0, 0, nullptr, 0, 0, 0));
    EXPECT_FALSE(ImagesCollide(a, 0, 0, 1, a, 0, 0, 0));  // no frame 1
    auto broken = std::make_shared<Image>();
    broken->width = 50;
    broken->height = 50;  // and no pixels
    EXPECT_FALSE(ImagesCollide(a, 0, 0, 0, broken, 0, 0, 0));
    SetScale(0, 1);
    EXPECT_FALSE(ImagesCollide(a, 0, 0, 0, a, 0, 0, 0));
    SetScale(1, 1);
    SetRotation(std::nanf(""));
    EXPECT_FALSE(ImagesCollide(a, 0, 0, 0, a, 0, 0, 0));
    SetRotation(0);
    SetScale(1e12f, 1e12f);
    EXPECT_FALSE(ImagesCollide(a, 0, 0, 0, a, 0, 0, 0));
}

// What collides is what is seen: for opaque pictures under a table of scales,
// rotations and offsets, the test says yes exactly when the pixels that
// drawing the first covers meet the pixels that drawing the second covers.
// Offsets near the edge of a hit make the bounding-box rejection earn its
// keep without ever changing an answer.
TEST_F(CollideTest, AgreesWithTheDrawnPixels) {
    const ImageRef a = solid(30, 20), b = solid(7, 11);
    // The pixels a picture covers when drawn, in the window 250..449 square.
    auto covered = [](const ImageRef& image, int x, int y) {
        std::fill(platform_internal::framebuffer().pixels.begin(),
                  platform_internal::framebuffer().pixels.end(), 0u);
        DrawImage(image, static_cast<float>(x), static_cast<float>(y));
        const auto& fb = platform_internal::framebuffer();  // the picture painted
        std::vector<bool> out(200 * 200);
        for (int py = 0; py < 200; ++py) {
            for (int px = 0; px < 200; ++px)
                out[py * 200 + px] = fb.pixels[(250 + py) * fb.width + 250 + px] != 0;
        }
        return out;
    };
    const struct {
        float sx, sy, rotation;
    } transforms[] = {{1, 1, 0},         {1.3f, 0.7f, 21}, {2, 2, 45},
                      {0.6f, 1.9f, 200}, {1, 1, 90},       {-1.2f, 1, 333}};
    int hits = 0, misses = 0;
    for (const auto& t : transforms) {
        SetScale(t.sx, t.sy);
        SetRotation(t.rotation);
        const std::vector<bool> pixelsA = covered(a, 350, 350);
        for (int dy = -36; dy <= 36; dy += 3) {
            for (int dx = -40; dx <= 40; dx += 3) {
                const std::vector<bool> pixelsB = covered(b, 350 + dx, 350 + dy);
                bool meet = false;
                for (std::size_t i = 0; i < pixelsA.size() && !meet; ++i) meet = pixelsA[i] && pixelsB[i];
                ASSERT_EQ(ImagesCollide(a, 350, 350, 0, b, 350 + dx, 350 + dy, 0), meet)
                    << t.sx << " " << t.sy << " " << t.rotation << " offset " << dx << "," << dy;
                (meet ? hits : misses) += 1;
            }
        }
    }
    EXPECT_GT(hits, 200);
    EXPECT_GT(misses, 200);
}

}  // namespace
