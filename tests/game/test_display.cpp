// Drawing state, backdrop colour and distance.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "display.h"
#include "harness.h"
#include "platform.h"

namespace {

// Adds nothing to GameTest, so each test here starts after the game's whole start-up in a fresh
// working directory.
class DisplayTest : public GameTest {};

// Reads only the red channel of the clear colour; every test that uses it has first set or checked
// all three channels equal, so red stands for the whole backdrop.
int clsRed() {
    int r, g, b;
    GetClsColor(r, g, b);
    return r;
}

// The clear colour of the backdrop's first frames after start-up, through the
// real frame loop.
TEST_F(DisplayTest, BackdropFadesFromBlackAndSettlesBelowGrey) {
    // The first five frames each close a twentieth of the gap to 155 and show the whole part: 155
    // * 0.05 = 7.75 shows 7, then 7.75 + 147.25 * 0.05 = 15.11 shows 15, and so on.
    const int expected[] = {7, 15, 22, 28, 35};
    for (int want : expected) {
        ASSERT_TRUE(frames(1));
        int r, g, b;
        GetClsColor(r, g, b);
        EXPECT_EQ(r, want);
        EXPECT_EQ(g, want);
        EXPECT_EQ(b, want);
    }
    // Frames 6 to 98, so the next check reads frame 98.
    frames(98 - 5);
    EXPECT_EQ(clsRed(), 153);  // frame 98
    frames(1);
    EXPECT_EQ(clsRed(), 154);  // frame 99
    // Approaching from below, the eased value never reaches 155, so its whole part holds at 154
    // however many frames follow.
    frames(400);
    EXPECT_EQ(clsRed(), 154);
    EXPECT_LT(trovik::red, 155.0f);
}

// One easing case for all three channels: the start, the target, the first call count whose shown
// value has settled, and that value.
struct Fade {
    float from, target;
    int settleFrame;  // first frame showing the settled value
    int settled;
};

// Calls colorChange directly, once per loop pass, without the frame loop.
TEST_F(DisplayTest, ColorChangeSettlesOneBelowFromBelowAndOnTargetFromAbove) {
    const Fade fades[] = {
        {0, 155, 99, 154},
        {255, 155, 90, 155},
        {155, 155, 1, 155},
        {0, 0, 1, 0},
    };
    // From 255 the value is 155 + 100 * 0.95^n. At n = 89 that is about 156.04, which shows 156.
    // At n = 90 it is about 155.99, which shows 155. From above, the whole part therefore lands on
    // the target itself.
    for (const Fade& f : fades) {
        SCOPED_TRACE(f.from);
        trovik::red = trovik::green = trovik::blue = f.from;
        trovik::tred = trovik::tgreen = trovik::tblue = f.target;
        for (int frame = 1; frame <= 600; ++frame) {
            trovik::colorChange();
            // Proves settleFrame is the first settled call and not merely a later one.
            if (frame == f.settleFrame - 1) {
                EXPECT_NE(clsRed(), f.settled);
            }
            if (frame >= f.settleFrame) {
                ASSERT_EQ(clsRed(), f.settled) << "frame " << frame;
            }
        }
        if (f.from == f.target) {
            EXPECT_EQ(trovik::red, f.target);  // exactly there, untouched
        }
    }
}

// Each channel eases over its own gap: red rises 200 * 0.05 = 10, green has no gap and stays, and
// blue falls by a twentieth of 255.
TEST_F(DisplayTest, ChannelsEaseIndependently) {
    trovik::red = 0;
    trovik::green = 100;
    trovik::blue = 255;
    trovik::tred = 200;
    trovik::tgreen = 100;
    trovik::tblue = 0;
    trovik::colorChange();
    int r, g, b;
    GetClsColor(r, g, b);
    EXPECT_EQ(r, 10);
    EXPECT_EQ(g, 100);
    EXPECT_EQ(b, 242);  // 255 - 12.75 = 242.25
}

TEST_F(DisplayTest, GreyAndNewColorTargets) {
    trovik::tred = trovik::tgreen = trovik::tblue = 3;
    trovik::grey();
    EXPECT_EQ(trovik::tred, 155);
    EXPECT_EQ(trovik::tgreen, 155);
    EXPECT_EQ(trovik::tblue, 155);

    for (std::int32_t seed = 1; seed <= 300; ++seed) {
        SeedRnd(seed);
        trovik::newColor();
        // Taken right after newColor, so the replay below can show how many numbers newColor drew.
        const std::int32_t after = Rand(0, 1 << 30);
        // Green gets whatever the two draws leave, so the three targets always total 255.
        EXPECT_EQ(trovik::tblue + trovik::tred + trovik::tgreen, 255.0f);
        for (float c : {trovik::tred, trovik::tgreen, trovik::tblue}) {
            EXPECT_GE(c, 0);
            EXPECT_LE(c, 255);
            EXPECT_EQ(c, std::trunc(c));
        }
        // Exactly two draws: blue over 0..255, red over what blue left.
        SeedRnd(seed);
        const std::int32_t b = Rand(0, 255);
        const std::int32_t r = Rand(0, 255 - b);
        EXPECT_EQ(Rand(0, 1 << 30), after);
        EXPECT_EQ(trovik::tblue, b);
        EXPECT_EQ(trovik::tred, r);
    }
}

// The ends of the first draw: 255 leaves nothing for red and green, yet the
// second draw still happens; 0 leaves red the whole range.
TEST_F(DisplayTest, NewColorAtTheEndsOfTheFirstDraw) {
    for (std::int32_t firstDraw : {255, 0}) {
        SCOPED_TRACE(firstDraw);
        std::int32_t seed = 0;
        // Picks the first seed from 1 whose first Rand(0, 255) gives this end; 0 means none was
        // found, which the assert below catches.
        for (std::int32_t s = 1; s < 100000 && seed == 0; ++s) {
            SeedRnd(s);
            if (Rand(0, 255) == firstDraw) seed = s;
        }
        ASSERT_NE(seed, 0);
        SeedRnd(seed);
        // Discards the first draw so that the second and third come from the same sequence
        // newColor will use.
        Rand(0, 255);
        // With 255 drawn first, this is Rand(0, 0). The check on third shows that newColor still
        // consumes this draw.
        const std::int32_t second = Rand(0, 255 - firstDraw);
        const std::int32_t third = Rand(0, 1 << 30);

        SeedRnd(seed);
        trovik::newColor();
        EXPECT_EQ(trovik::tblue, firstDraw);
        EXPECT_EQ(trovik::tred, second);
        EXPECT_EQ(trovik::tgreen, 255 - firstDraw - second);
        EXPECT_EQ(Rand(0, 1 << 30), third);
        if (firstDraw == 255) {
            EXPECT_EQ(trovik::tred, 0);
            EXPECT_EQ(trovik::tgreen, 0);
        }
    }
}

// The arguments are x1, x2, y1, y2. Here the 3 and 4 are the gaps on each axis, giving the 3-4-5
// triangle.
TEST(DisplayMath, CalcDistanceTakesBothXFirst) {
    EXPECT_EQ(trovik::calcDistance(0, 3, 0, 4), 5.0f);
    EXPECT_EQ(trovik::calcDistance(350, 350, 350, 350), 0.0f);
    // (1, 2) to (4, 6): read as two points in turn it would be sqrt(5).
    EXPECT_EQ(trovik::calcDistance(1, 4, 2, 6), 5.0f);
    // Formed in double: in float the squares would overflow.
    EXPECT_EQ(trovik::calcDistance(0, 3e19f, 0, 4e19f), 5e19f);
}

// Takes angles in degrees; 360 + 45 lands on the same value as 45.
TEST(DisplayMath, SineAndCosineTakeDegrees) {
    EXPECT_DOUBLE_EQ(trovik::sinDeg(90), 1.0);
    EXPECT_DOUBLE_EQ(trovik::cosDeg(180), -1.0);
    EXPECT_NEAR(trovik::sinDeg(30), 0.5, 1e-15);
    EXPECT_NEAR(trovik::cosDeg(-60), 0.5, 1e-15);
    EXPECT_NEAR(trovik::sinDeg(360 + 45), std::sqrt(0.5), 1e-15);
}

// setDisplay is expected to leave the draw colour that was set before it untouched.
TEST_F(DisplayTest, SetDisplaySetsScaleWholeRotationAndAlphaOnly) {
    SetColor(10, 20, 30);
    trovik::setDisplay(1, 1, 0, 1);
    // Reads back -12.5, so the platform itself keeps a fractional rotation.
    SetRotation(-12.5f);
    float sx, sy;
    GetScale(sx, sy);
    EXPECT_EQ(sx, 1);
    EXPECT_EQ(sy, 1);
    EXPECT_EQ(GetRotation(), -12.5f);
    EXPECT_EQ(GetAlpha(), 1);

    trovik::setDisplay(0.5f, 2, 359, 0.25f);
    GetScale(sx, sy);
    EXPECT_EQ(sx, 0.5f);
    EXPECT_EQ(sy, 2);
    EXPECT_EQ(GetRotation(), 359);
    EXPECT_EQ(GetAlpha(), 0.25f);
    int r, g, b;
    GetColor(r, g, b);
    EXPECT_EQ(r, 10);
    EXPECT_EQ(g, 20);
    EXPECT_EQ(b, 30);
    // Puts the draw colour back to white, the colour the effect tests check is in force after each
    // step.
    SetColor(255, 255, 255);
}

}  // namespace
