// Text that runs outside the framebuffer: the characters that cannot show are
// left out, and what shows is the same, pixel for pixel, as drawing them all.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "internal.h"
#include "platform.h"
#include "test_hooks.h"

namespace {

using platform_internal::framebuffer;

std::vector<std::uint32_t> drawn(const std::string& text, float x, float y, bool leaveOut) {
    Cls();
    platform_internal::leaveOutTextCells(leaveOut);
    DrawText(text, x, y);
    platform_internal::leaveOutTextCells(true);
    return framebuffer().pixels;
}

// Starts on, across and beyond every edge, far off in each direction, and at
// places that are not numbers; every scale and rotation moves the pen its own
// way from there, into the framebuffer, out of it or past it. A small
// framebuffer keeps the many comparisons quick.
TEST(TextOutside, LeavingOutCellsThatCannotShowChangesNoPixel) {
    platform_internal::resetDrawing(160, 120);
    std::string text;
    while (text.size() < 150) {
        for (char c = 33; c < 127 && text.size() < 150; ++c) text.push_back(c);
    }
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const struct {
        float x, y;
    } places[] = {
        {80, 60},  {-5.25f, -3},    {155.5f, 117},       {-900, 50},  {70, -600},
        {400, 60}, {80, 800},       {-500, 700},         {700, -500}, {-1e7f, 50},
        {30, 130}, {60.37f, -1e9f}, {std::nanf(""), 50}, {kInf, 50},
    };
    const struct {
        float x, y;
    } scales[] = {{1, 1}, {3, 3}, {0.5f, 0.5f}, {-1, -1}, {-2.5f, 1.5f}, {2, -3}, {0.07f, 0.07f}, {12, 12}};
    const float turns[] = {0, 30, 90, 135, 180, 211.5f, 270, -45};
    SetClsColor(12, 34, 56);
    SetColor(250, 200, 90);
    SetAlpha(0.7f);
    int showing = 0;
    for (const auto& place : places) {
        for (const auto& scale : scales) {
            for (const float turn : turns) {
                SCOPED_TRACE(testing::Message() << "at " << place.x << ", " << place.y << " scale " << scale.x
                                                << " x " << scale.y << " turned " << turn);
                SetScale(scale.x, scale.y);
                SetRotation(turn);
                const std::vector<std::uint32_t> all = drawn(text, place.x, place.y, false);
                ASSERT_TRUE(drawn(text, place.x, place.y, true) == all);
                Cls();
                showing += framebuffer().pixels != all;
            }
        }
    }
    // Much of the table draws something, so the comparison has pixels to see.
    EXPECT_GT(showing, 150);
    platform_internal::resetDrawing(headless::kWidth, headless::kHeight);
}

}  // namespace
