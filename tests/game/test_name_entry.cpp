// The name entry: the character wheel, fixing characters with Space, the
// hand-over to the score table, and the name drawn at each position.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "harness.h"
#include "image.h"
#include "main.h"
#include "media.h"
#include "name_entry.h"
#include "run.h"
#include "score_table.h"

namespace {

using headless::DrawCall;

// The name drawn among `draws` (the text at the name's place), if any.
std::optional<std::string> drawnName(const std::vector<DrawCall>& draws) {
    // Stays empty when no non-empty text lands exactly on (250, 300), which is how the frame that
    // enters the name is told apart; a later match overwrites an earlier one, so the last name
    // drawn wins.
    std::optional<std::string> name;
    for (const DrawCall& d : draws)
        if (d.kind == DrawCall::kText && d.x == 250.0f && d.y == 300.0f && !d.name.empty()) name = d.name;
    return name;
}

// Positions are compared with ==, so the expected coordinates must match the drawn floats exactly,
// with no tolerance.
bool drewText(const std::vector<DrawCall>& draws, const std::string& text, float x, float y) {
    for (const DrawCall& d : draws)
        if (d.kind == DrawCall::kText && d.name == text && d.x == x && d.y == y) return true;
    return false;
}

class NameEntryTest : public GameTest {
protected:
    // Resets the run variables, then gives the picker a fresh tNameEntry and sets the name-entry
    // state, so each test starts at position 1 with the wheel on 'A', as the "A--" draw in
    // DrawsTheScreenInItsOrder shows.
    void SetUp() override {
        GameTest::SetUp();
        trovik::iniVars();
        trovik::nameEntry = std::make_shared<trovik::tNameEntry>();
        trovik::gameState = trovik::stateNameEntry;
    }

    // One step of the picker outside the frame loop; returns its draws.
    std::vector<DrawCall> step() {
        // The draw list is marked before the call, so only the draws made by this one
        // enterYourName call are returned and earlier draws from SetUp or other steps are left
        // out.
        const std::size_t mark = headless::CurrentDraws().size();
        trovik::enterYourName();
        const auto& all = headless::CurrentDraws();
        return {all.begin() + static_cast<std::ptrdiff_t>(mark), all.end()};
    }

    // Queues presses for the next step or frame; as the cases below show, several taps of one key
    // within a step still count as one.
    static void taps(int key, int count) {
        for (int i = 0; i < count; ++i) tap(key);
    }
};

TEST_F(NameEntryTest, UpAndDownStepAndWrapTheCharacter) {
    struct Case {
        std::int32_t from;
        int ups, downs;
        std::int32_t to;
    };
    // Each case presses its keys before one step: 'Z' up wraps to '0', '0' down wraps to 'Z', an
    // up and a down together leave the character as it was, and '9' up gives ':' as plain
    // character order does.
    const Case cases[] = {
        {'A', 1, 0, 'B'}, {'A', 0, 1, '@'}, {'A', 3, 0, 'B'},  // several presses count once
        {'Z', 1, 0, '0'}, {'0', 0, 1, 'Z'}, {'Z', 1, 1, 'Z'}, {'0', 1, 1, '0'}, {'9', 1, 0, ':'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << char(c.from) << " up " << c.ups << " down " << c.downs);
        trovik::nameEntry->currentLetter = c.from;
        taps(KEY_UP, c.ups);
        taps(KEY_DOWN, c.downs);
        const auto draws = step();
        EXPECT_EQ(trovik::nameEntry->currentLetter, c.to);
        // The drawn name is the current character followed by dashes for the places not yet fixed;
        // without Space the position stays 1.
        EXPECT_EQ(drawnName(draws), std::string(1, char(c.to)) + "--");
        EXPECT_EQ(trovik::nameEntry->position, 1);
    }
}

TEST_F(NameEntryTest, SpaceWithUpFixesTheSteppedCharacter) {
    // Both presses land in one step: the character is stepped from 'A' to 'B' before Space fixes
    // it, and the next place is shown already holding 'B'.
    tap(KEY_UP);
    tap(KEY_SPACE);
    const auto draws = step();
    EXPECT_EQ(trovik::nameEntry->letter1, "B");
    EXPECT_EQ(trovik::nameEntry->position, 2);
    EXPECT_EQ(trovik::nameEntry->currentLetter, 'B');  // the next position starts from it
    EXPECT_EQ(drawnName(draws), "BB-");
}

// Through the frame loop: "A--", then "AA-", then "AAA"; the third Space
// enters the name, and its frame shows the score but no name.
TEST_F(NameEntryTest, ThreeSpacesEnterTheNameAndMoveToTheTable) {
    // One more than the top table score puts the entry at rank 0, which the table checks at the
    // end rely on.
    trovik::score = trovik::scoreListScore[0] + 1;  // first place
    trovik::maxCombo = 7;

    frames(1);
    EXPECT_EQ(drawnName(headless::LastFrameDraws()), "A--");

    taps(KEY_SPACE, 2);  // one frame's presses fix one character
    frames(1);
    EXPECT_EQ(trovik::nameEntry->position, 2);
    EXPECT_EQ(drawnName(headless::LastFrameDraws()), "AA-");

    tap(KEY_SPACE);
    frames(1);
    EXPECT_EQ(drawnName(headless::LastFrameDraws()), "AAA");
    // After the third Space the name reads "AAA" but the state has not changed; a fourth Space is
    // needed to enter it.
    EXPECT_EQ(trovik::gameState, trovik::stateNameEntry);

    tap(KEY_SPACE);
    frames(1);
    const auto& last = headless::LastFrameDraws();
    EXPECT_EQ(drawnName(last), std::nullopt);
    EXPECT_TRUE(drewText(last, "SCORE: ", 250, 410));
    EXPECT_TRUE(drewText(last, std::to_string(trovik::score), 250, 450));
    // Position 4 marks the name as done: playerName takes the three characters, the state turns to
    // the score table, and slot 0 holds the name, the score and maxCombo.
    EXPECT_EQ(trovik::nameEntry->position, 4);
    EXPECT_EQ(trovik::playerName, "AAA");
    EXPECT_EQ(trovik::gameState, trovik::stateScoreTable);
    EXPECT_EQ(trovik::rank, 0);
    EXPECT_EQ(trovik::scoreListName[0], "AAA");
    EXPECT_EQ(trovik::scoreListScore[0], trovik::score);
    EXPECT_EQ(trovik::scoreListCombo[0], 7);
}

TEST_F(NameEntryTest, DrawsTheScreenInItsOrder) {
    trovik::score = 4321;
    const auto draws = step();
    // Exactly four draws: the background image centred at (350, 350) at scale 1 and full alpha,
    // then three texts.
    ASSERT_EQ(draws.size(), 4u);
    EXPECT_EQ(draws[0].kind, DrawCall::kImage);
    EXPECT_EQ(draws[0].name, trovik::imageBackgroundScoreEntry->name);
    EXPECT_EQ(draws[0].x, 350.0f);
    EXPECT_EQ(draws[0].y, 350.0f);
    EXPECT_EQ(draws[0].scaleX, 1.0f);
    EXPECT_EQ(draws[0].alpha, 1.0f);
    struct Expected {
        std::string text;
        float x, y, scale;
    };
    // The score label and value are drawn at scale 3 and the name at scale 6, each at alpha 0.8
    // with a channel sum of 3 × 255.
    const Expected texts[] = {{"SCORE: ", 250, 410, 3}, {"4321", 250, 450, 3}, {"A--", 250, 300, 6}};
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        const DrawCall& d = draws[i + 1];
        EXPECT_EQ(d.kind, DrawCall::kText);
        EXPECT_EQ(d.name, texts[i].text);
        EXPECT_EQ(d.x, texts[i].x);
        EXPECT_EQ(d.y, texts[i].y);
        EXPECT_EQ(d.scaleX, texts[i].scale);
        EXPECT_EQ(d.scaleY, texts[i].scale);
        EXPECT_FLOAT_EQ(d.alpha, 0.8f);
        EXPECT_EQ(d.red + d.green + d.blue, 3 * 255);
    }
}

}  // namespace
