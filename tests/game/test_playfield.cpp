// The playfield layers: the orbit disc, the on-screen display's order and
// colours, and the drawing state each routine leaves behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "image.h"
#include "media.h"
#include "playfield.h"
#include "run.h"

namespace {

using headless::DrawCall;

// Returns the draws made since mark, so each check sees only one routine's output.
std::vector<DrawCall> drawsSince(std::size_t mark) {
    const auto& all = headless::CurrentDraws();
    return {all.begin() + static_cast<std::ptrdiff_t>(mark), all.end()};
}

// Reads back the drawing state, so each test checks what a routine leaves for whatever draws after
// it.
void expectState(float scale, float alpha, int r, int g, int b) {
    float sx = 0, sy = 0;
    GetScale(sx, sy);
    EXPECT_EQ(sx, scale);
    EXPECT_EQ(sy, scale);
    EXPECT_EQ(GetRotation(), 0.0f);
    EXPECT_FLOAT_EQ(GetAlpha(), alpha);
    int cr = 0, cg = 0, cb = 0;
    GetColor(cr, cg, cb);
    EXPECT_EQ(cr, r);
    EXPECT_EQ(cg, g);
    EXPECT_EQ(cb, b);
}

class PlayfieldTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        trovik::iniVars();
    }
};

TEST_F(PlayfieldTest, BackdropDiscFollowsTheOrbitRadius) {
    struct Case {
        float radius, corner, size;
    };
    for (const Case c : {Case{110, 240, 220}, Case{97.25f, 252.75f, 194.5f}}) {
        SCOPED_TRACE(c.radius);
        trovik::playerRadius = c.radius;
        const std::size_t mark = headless::CurrentDraws().size();
        trovik::drawBackground();
        const auto draws = drawsSince(mark);
        ASSERT_EQ(draws.size(), 2u);
        EXPECT_EQ(draws[0].kind, DrawCall::kImage);
        EXPECT_EQ(draws[0].name, trovik::imageBackground->name);
        EXPECT_EQ(draws[0].x, 350.0f);
        EXPECT_EQ(draws[0].y, 350.0f);
        EXPECT_EQ(draws[0].alpha, 1.0f);
        EXPECT_EQ(draws[0].red + draws[0].green + draws[0].blue, 3 * 255);
        const DrawCall& disc = draws[1];
        EXPECT_EQ(disc.kind, DrawCall::kOval);
        EXPECT_EQ(disc.x, c.corner);
        EXPECT_EQ(disc.y, c.corner);
        EXPECT_EQ(disc.width, c.size);
        EXPECT_EQ(disc.height, c.size);
        EXPECT_FLOAT_EQ(disc.alpha, 0.2f);
        EXPECT_EQ(disc.red + disc.green + disc.blue, 0);
        expectState(1, 0.5f, 255, 255, 255);
    }
}

// A single draw at the field centre; afterwards the state is scale 1, alpha 1 and white.
TEST_F(PlayfieldTest, ForegroundCoversTheFieldAtFullAlpha) {
    const std::size_t mark = headless::CurrentDraws().size();
    trovik::drawForeGround();
    const auto draws = drawsSince(mark);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].name, trovik::imageForeGround->name);
    EXPECT_EQ(draws[0].x, 350.0f);
    EXPECT_EQ(draws[0].y, 350.0f);
    expectState(1, 1, 255, 255, 255);
}

TEST_F(PlayfieldTest, DisplayDrawsShadowsThenTextsInOrder) {
    trovik::combo = 12;
    // A value past 32 bits shows that the full number is printed without wrapping.
    trovik::score = 1234567890123;  // beyond 32 bits
    trovik::time = 42;
    const std::size_t mark = headless::CurrentDraws().size();
    trovik::gameDisplay();
    const auto draws = drawsSince(mark);

    struct Expected {
        std::string text;
        float x, y, scale;
        int grey;  // 0 black, 255 white
    };
    // The four black shadow texts come first, then the same four in white, offset by +2 on each
    // axis; the clock is drawn at scale 5 and the rest at scale 2.
    const Expected expected[] = {
        {"COMBO ", 289, 300, 2, 0},          {"12", 380, 300, 2, 0},
        {"1234567890123", 289, 330, 2, 0},   {"42", 289, 350, 5, 0},
        {"COMBO ", 291, 302, 2, 255},        {"12", 382, 302, 2, 255},
        {"1234567890123", 291, 332, 2, 255}, {"42", 291, 352, 5, 255},
    };
    ASSERT_EQ(draws.size(), std::size(expected));
    for (std::size_t i = 0; i < draws.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const DrawCall& d = draws[i];
        const Expected& e = expected[i];
        EXPECT_EQ(d.kind, DrawCall::kText);
        EXPECT_EQ(d.name, e.text);
        EXPECT_EQ(d.x, e.x);
        EXPECT_EQ(d.y, e.y);
        EXPECT_EQ(d.scaleX, e.scale);
        EXPECT_EQ(d.scaleY, e.scale);
        EXPECT_EQ(d.rotation, 0.0f);
        EXPECT_FLOAT_EQ(d.alpha, 0.7f);
        EXPECT_EQ(d.red, e.grey);
        EXPECT_EQ(d.green, e.grey);
        EXPECT_EQ(d.blue, e.grey);
    }
    // Scale and alpha are left as the clock's, while the colour is white again even after a red
    // clock, as the next test also checks.
    expectState(5, 0.7f, 255, 255, 255);
}

// At 11 the clock is white, and from 10 down it is drawn red as (255, 0, 0). Index 3 is its
// shadow, which stays black either way, and index 7 is the clock itself.
TEST_F(PlayfieldTest, ClockTurnsRedBelowEleven) {
    struct Case {
        std::int32_t time;
        std::string text;
        bool red;
    };
    for (const Case& c : {Case{11, "11", false}, Case{10, "10", true}, Case{0, "0", true}}) {
        SCOPED_TRACE(c.time);
        trovik::time = c.time;
        const std::size_t mark = headless::CurrentDraws().size();
        trovik::gameDisplay();
        const auto draws = drawsSince(mark);
        ASSERT_EQ(draws.size(), 8u);
        const DrawCall& shadow = draws[3];
        const DrawCall& clock = draws[7];
        EXPECT_EQ(shadow.name, c.text);
        EXPECT_EQ(shadow.red + shadow.green + shadow.blue, 0);
        EXPECT_EQ(clock.name, c.text);
        EXPECT_EQ(clock.red, 255);
        EXPECT_EQ(clock.green, c.red ? 0 : 255);
        EXPECT_EQ(clock.blue, c.red ? 0 : 255);
        expectState(5, 0.7f, 255, 255, 255);
    }
}

// In a real play frame the backdrop comes first and the display last, with
// the foreground under the display.
TEST_F(PlayfieldTest, PlayFrameDrawsBackdropFirstAndDisplayLast) {
    // startRun enters play from the title screen; any cls draws at the head of the frame are
    // skipped before the backdrop and disc are looked for.
    startRun();
    frames(1);
    const auto& draws = headless::LastFrameDraws();
    std::size_t first = 0;
    while (first < draws.size() && draws[first].kind == DrawCall::kCls) ++first;
    // Room for the backdrop and disc, the foreground, and the eight display texts.
    ASSERT_GE(draws.size(), first + 2 + 1 + 8);
    EXPECT_EQ(draws[first].name, trovik::imageBackground->name);
    EXPECT_EQ(draws[first + 1].kind, DrawCall::kOval);

    const std::size_t display = draws.size() - 8;
    EXPECT_EQ(draws[display].name, "COMBO ");
    EXPECT_EQ(draws.back().name, std::to_string(trovik::time));
    // Starting at draws.size() makes a missing foreground fail the EXPECT_LT below; the last match
    // is kept.
    std::size_t foreground = draws.size();
    for (std::size_t i = 0; i < draws.size(); ++i)
        if (draws[i].name == trovik::imageForeGround->name) foreground = i;
    EXPECT_LT(foreground, display);
}

}  // namespace
