// The frame in memory that the window lends: every drawing routine paints
// there exactly what it paints in the frame's own memory, row by row at the
// lent pitch and never past a row's end; lending carries the frame drawn so
// far over, taking it back carries it home whole, and the lent memory is not
// touched after that.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "internal.h"
#include "platform.h"

namespace {

using platform_internal::framebuffer;

constexpr int kSize = 700;
// Rows padded past the frame's width, as a window's may be.
constexpr std::ptrdiff_t kPitch = kSize + 13;
constexpr std::uint32_t kUntouched = 0xA5A5A5A5;

// Some of every drawing routine over a backdrop, reaching past the edges.
void drawSome(int seed) {
    SetClsColor(30, 60 + seed, 90);
    Cls();
    for (int i = 0; i < 4; ++i) {
        SetAlpha(0.25f * static_cast<float>(i + 1));
        SetColor(50 * i, 255 - 40 * i, 7 * seed);
        SetScale(1.0f + static_cast<float>(i), 1.0f + 0.5f * static_cast<float>(i));
        SetRotation(33.0f * static_cast<float>(i));
        DrawText("LENT 42", 40.0f + 150.0f * static_cast<float>(i), 80.0f + 120.0f * static_cast<float>(i));
        SetScale(1, 1);
        SetRotation(0);
        DrawOval(-30.0f + 220.0f * static_cast<float>(i), 500.0f - 60.0f * static_cast<float>(i), 260, 150);
        DrawLine(-5, 699.0f - 100.0f * static_cast<float>(i), 705, 100.0f * static_cast<float>(i), 1);
    }
}

class FrameMemoryTest : public ::testing::Test {
protected:
    void SetUp() override { headless::Use(); }
    // The frame goes back to memory of its own before `lent` goes.
    void TearDown() override { headless::Use(); }

    // The lent rows, without their padding, once the drawing calls made so
    // far are painted (the window reads them after Flip, which waits too).
    std::vector<std::uint32_t> lentFrame() const {
        platform_internal::finishDrawing();
        std::vector<std::uint32_t> frame;
        for (int y = 0; y < kSize; ++y)
            frame.insert(frame.end(), lent.begin() + y * kPitch, lent.begin() + y * kPitch + kSize);
        return frame;
    }
    bool paddingUntouched() const {
        platform_internal::finishDrawing();
        for (int y = 0; y < kSize; ++y)
            for (std::ptrdiff_t x = kSize; x < kPitch; ++x)
                if (lent[y * kPitch + x] != kUntouched) return false;
        return true;
    }

    std::vector<std::uint32_t> lent = std::vector<std::uint32_t>(kPitch * kSize, kUntouched);
};

TEST_F(FrameMemoryTest, EveryRoutinePaintsTheSamePixelsInLentMemoryAndNothingPastARow) {
    drawSome(1);
    const std::vector<std::uint32_t> own = framebuffer().pixels;
    headless::Use();
    platform_internal::drawInto(lent.data(), kPitch);
    EXPECT_TRUE(framebuffer().pixels.empty()) << "the frame's own memory is let go";
    drawSome(1);
    EXPECT_TRUE(lentFrame() == own);
    EXPECT_TRUE(paddingUntouched());
}

TEST_F(FrameMemoryTest, TheFrameGoesOverAndComesBackWholeAndTheLentMemoryIsLeftAlone) {
    drawSome(2);
    const std::vector<std::uint32_t> before = framebuffer().pixels;
    platform_internal::drawInto(lent.data(), kPitch);
    EXPECT_TRUE(lentFrame() == before);
    EXPECT_TRUE(paddingUntouched());

    SetColor(255, 0, 0);
    DrawOval(300, 300, 50, 50);
    const std::vector<std::uint32_t> drawnThere = lentFrame();
    EXPECT_FALSE(drawnThere == before);
    platform_internal::drawIntoOwnMemory();
    EXPECT_EQ(framebuffer().lent, nullptr);
    EXPECT_TRUE(framebuffer().pixels == drawnThere);

    std::fill(lent.begin(), lent.end(), kUntouched);
    drawSome(3);
    platform_internal::finishDrawing();
    EXPECT_TRUE(std::all_of(lent.begin(), lent.end(), [](std::uint32_t p) { return p == kUntouched; }));
}

}  // namespace
