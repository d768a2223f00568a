// The title and score-table screens: the turning logos, the table's rows and
// the gold row, and the screens' Space transitions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display.h"
#include "harness.h"
#include "main.h"
#include "platform.h"
#include "run.h"
#include "score_table.h"
#include "screens.h"

namespace {

class ScreensTest : public GameTest {};

const std::string kLogo = "incbin::assets/images/other/titleLogo.png";

std::vector<headless::DrawCall> drawsOf(const std::string& name) {
    std::vector<headless::DrawCall> found;
    for (const auto& d : headless::LastFrameDraws())
        if (d.name == name) found.push_back(d);
    return found;
}

std::vector<headless::DrawCall> texts() {
    std::vector<headless::DrawCall> found;
    for (const auto& d : headless::LastFrameDraws())
        if (d.kind == headless::DrawCall::kText) found.push_back(d);
    return found;
}

// From program start: 0, 1, 1, 2, 2 ... 360 on the 720th frame, 0 on the 721st.
TEST_F(ScreensTest, TitleLogoTurnsInWholeDegreesOverA720FrameLap) {
    for (int frame = 1; frame <= 722; ++frame) {
        ASSERT_TRUE(frames(1));
        const auto logos = drawsOf(kLogo);
        ASSERT_EQ(logos.size(), 1u) << "frame " << frame;
        const float want =
            frame <= 720 ? static_cast<float>(frame / 2) : static_cast<float>((frame - 720) / 2);
        ASSERT_EQ(logos[0].rotation, want) << "frame " << frame;
        if (frame == 1) {
            EXPECT_EQ(logos[0].x, 350);
            EXPECT_EQ(logos[0].y, 235);
            EXPECT_EQ(logos[0].scaleX, 1);
            EXPECT_FLOAT_EQ(logos[0].alpha, 0.3f);
            const auto& first = headless::LastFrameDraws()[1];  // after the clear
            EXPECT_EQ(first.name, "incbin::assets/images/other/title.png");
            EXPECT_EQ(first.rotation, 0);
            EXPECT_EQ(first.alpha, 1);
            EXPECT_TRUE(texts().empty());
        }
    }
    EXPECT_EQ(trovik::logoRotation, 1.0f);  // 0.5 after the wrap, then one more step
}

// The table's logos after a run start: left whole degrees, right the float
// angle turned the other way; then Space back to the title.
TEST_F(ScreensTest, ScoreTableLogosTurnApartAndTheTitleGoesOn) {
    startRun();
    trovik::gameState = trovik::stateScoreTable;
    const float want[3][2] = {{0, 0}, {0, -0.5f}, {1, -1}};
    for (const auto& w : want) {
        ASSERT_TRUE(frames(1));
        const auto logos = drawsOf(kLogo);
        ASSERT_EQ(logos.size(), 2u);
        EXPECT_EQ(logos[0].rotation, w[0]);
        EXPECT_EQ(logos[1].rotation, w[1]);
        for (const auto& l : logos) {
            EXPECT_EQ(l.scaleX, 0.5f);
            EXPECT_EQ(l.scaleY, 0.5f);
            EXPECT_FLOAT_EQ(l.alpha, 0.1f);
            EXPECT_EQ(l.y, 350);
        }
        EXPECT_EQ(logos[0].x, 140);
        EXPECT_EQ(logos[1].x, 560);
    }
    ASSERT_TRUE(frames(96));
    trovik::tred = 10;
    tap(KEY_SPACE);
    ASSERT_TRUE(frames(1));  // the 100th table frame sees the Space
    EXPECT_EQ(trovik::gameState, trovik::stateTitle);
    EXPECT_EQ(trovik::tred, 155);  // grey again
    ASSERT_TRUE(frames(1));
    const auto logos = drawsOf(kLogo);
    ASSERT_EQ(logos.size(), 1u);
    EXPECT_EQ(logos[0].rotation, 50);  // 50.5 truncated
}

struct RankCase {
    int rank;
    int goldRow;  // -1: none
};

TEST_F(ScreensTest, ScoreTableDrawsTheRowsWithTheEnteredOneInGold) {
    startRun();  // the table from the shipped file
    for (const RankCase c : {RankCase{-1, -1}, RankCase{9, 9}, RankCase{0, 0}, RankCase{10, -1}}) {
        SCOPED_TRACE(c.rank);
        trovik::rank = c.rank;
        trovik::gameState = trovik::stateScoreTable;
        ASSERT_TRUE(frames(1));
        const auto t = texts();
        // Header, then four texts per row.
        ASSERT_EQ(t.size(), 4u + 40u);
        const char* header[] = {"PL.", "NAME", "SCORE", "COMBO"};
        const float headerX[] = {240, 280, 330, 410};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(t[i].name, header[i]);
            EXPECT_EQ(t[i].x, headerX[i]);
            EXPECT_EQ(t[i].y, 260);
            EXPECT_EQ(t[i].red + t[i].green + t[i].blue, 3 * 255);
            EXPECT_EQ(t[i].scaleX, 1);
            EXPECT_EQ(t[i].alpha, 1);
        }
        for (int row = 0; row < 10; ++row) {
            const std::string want[] = {std::to_string(row + 1) + ".  ", trovik::scoreListName[row],
                                        std::to_string(trovik::scoreListScore[row]),
                                        std::to_string(trovik::scoreListCombo[row])};
            for (int col = 0; col < 4; ++col) {
                const auto& d = t[4 + row * 4 + col];
                EXPECT_EQ(d.name, want[col]);
                EXPECT_EQ(d.x, headerX[col]);
                EXPECT_EQ(d.y, 290 + 20 * row);
                const bool gold = row == c.goldRow;
                EXPECT_EQ(d.red, 255);
                EXPECT_EQ(d.green, gold ? 220 : 255) << "row " << row;
                EXPECT_EQ(d.blue, gold ? 50 : 255) << "row " << row;
            }
        }
        int r, g, b;
        GetColor(r, g, b);
        EXPECT_EQ(r + g + b, 3 * 255);  // white again after the table
    }
    const auto lines = [] {
        std::vector<headless::DrawCall> found;
        for (const auto& d : headless::LastFrameDraws())
            if (d.kind == headless::DrawCall::kLine) found.push_back(d);
        return found;
    }();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].x, 240);
    EXPECT_EQ(lines[0].y, 280);
    // The score picture goes over the play backdrop and foreground.
    const auto& draws = headless::LastFrameDraws();
    ASSERT_GE(draws.size(), 4u);
    EXPECT_EQ(draws[1].name, "incbin::assets/images/other/background.png");
    EXPECT_EQ(draws[2].name, "incbin::assets/images/other/foreground.png");
    EXPECT_EQ(draws[3].name, "incbin::assets/images/other/background_score.png");
    // The shipped table begins with 50000 points.
    EXPECT_EQ(texts()[6].name, "50000");
}

// The title's Space starts a run: run start, a new backdrop target, play.
TEST_F(ScreensTest, TitleSpaceStartsARun) {
    frames(10);
    trovik::rank = 3;
    SeedRnd(77);
    const std::int32_t blue = Rand(0, 255);
    SeedRnd(77);
    tap(KEY_SPACE);
    ASSERT_TRUE(frames(1));
    EXPECT_EQ(trovik::gameState, trovik::statePlay);
    EXPECT_EQ(trovik::rank, -1);
    EXPECT_EQ(trovik::logoRotation, 0);
    EXPECT_EQ(trovik::tblue, blue);
    EXPECT_EQ(trovik::tred + trovik::tgreen + trovik::tblue, 255);
    ASSERT_NE(trovik::listEnemy, nullptr);
}

}  // namespace
