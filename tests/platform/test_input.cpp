// Keyboard counting: presses, the system's repeats, releases, FlushKeys and
// the focus changes, as the game's queries see them.
#include <gtest/gtest.h>

#include <vector>

#include "internal.h"
#include "platform.h"

namespace {

// Each step maps to one call in run: kPress and kRelease feed key events through the headless
// helpers, kHit and kFlush are the game's own queries, and the focus steps stand for the window
// losing or regaining focus.
enum class Step { kPress, kRelease, kHit, kFlush, kFocusLost, kFocusGained };

// One scenario for KeyCountingTable: the steps replayed on a single key, and the count and held
// state expected once they have all run.
struct KeyCase {
    const char* name;
    std::vector<Step> steps;
    int hits;   // KeyHit at the end
    bool down;  // KeyDown at the end
};

// Replays the steps in order on one key. The value KeyHit returns is thrown away here, so kHit
// matters only because reading the count resets it; the case "the query resets the count" expects
// 0 after a press and a kHit.
void run(const std::vector<Step>& steps, int key) {
    for (Step step : steps) {
        switch (step) {
            case Step::kPress:
                headless::PressKey(key);
                break;
            case Step::kRelease:
                headless::ReleaseKey(key);
                break;
            case Step::kHit:
                KeyHit(key);
                break;
            case Step::kFlush:
                FlushKeys();
                break;
            case Step::kFocusLost:
                headless::FocusLost();
                break;
            case Step::kFocusGained:
                headless::FocusGained();
                break;
        }
    }
}

using S = Step;
// Worked example: "two taps count twice" is press, release, press, release, which makes two new
// presses, so KeyHit reads 2 and the key ends up not down. In "held through a flush", presses
// after the flush with no release between them count nothing: the key must be let go before a
// press counts again.
const KeyCase kKeyCases[] = {
    {"nothing", {}, 0, false},
    {"press", {S::kPress}, 1, true},
    {"held key repeats count once", {S::kPress, S::kPress, S::kPress}, 1, true},
    {"two taps count twice", {S::kPress, S::kRelease, S::kPress, S::kRelease}, 2, false},
    {"the query resets the count", {S::kPress, S::kHit}, 0, true},
    {"press after a query counts", {S::kPress, S::kHit, S::kRelease, S::kPress}, 1, true},
    {"flush forgets the count and the hold", {S::kPress, S::kRelease, S::kPress, S::kFlush}, 0, false},
    {"held through a flush: repeats stay released", {S::kPress, S::kFlush, S::kPress, S::kPress}, 0, false},
    {"held through a flush: let go and pressed again",
     {S::kPress, S::kFlush, S::kRelease, S::kPress},
     1,
     true},
    {"focus lost forgets everything", {S::kPress, S::kFocusLost}, 0, false},
    {"focus regained forgets everything", {S::kPress, S::kFocusLost, S::kPress, S::kFocusGained}, 0, false},
    // The release happened while another program had the focus: the next
    // press is a new one.
    {"press after focus loss counts", {S::kPress, S::kFocusLost, S::kFocusGained, S::kPress}, 1, true},
};

class InputTest : public ::testing::Test {
protected:
    // Each case in the table calls headless::Use again as well, and "nothing" expects 0 even after
    // the cases before it. So the table relies on Use starting from a keyboard with no count and
    // no held keys.
    void SetUp() override { headless::Use(); }
};

TEST_F(InputTest, KeyCountingTable) {
    for (const KeyCase& c : kKeyCases) {
        SCOPED_TRACE(c.name);
        headless::Use();
        run(c.steps, KEY_P);
        // KeyDown is checked before the count is read. The second KeyHit must then read 0, which
        // shows that one read used up the whole count.
        EXPECT_EQ(KeyDown(KEY_P), c.down);
        EXPECT_EQ(KeyHit(KEY_P), c.hits);
        EXPECT_EQ(KeyHit(KEY_P), 0);
    }
}

TEST_F(InputTest, KeysAreCountedApart) {
    // Two taps give a count of 2, so each tap is counted as a press of its own.
    headless::TapKey(KEY_SPACE);
    headless::TapKey(KEY_SPACE);
    headless::PressKey(KEY_UP);
    EXPECT_EQ(KeyHit(KEY_P), 0);
    EXPECT_EQ(KeyHit(KEY_SPACE), 2);
    EXPECT_TRUE(KeyDown(KEY_UP));
    EXPECT_FALSE(KeyDown(KEY_DOWN));
    // KeyDown was read just before this, and the press is still counted once, so asking whether a
    // key is down leaves its count as it was.
    EXPECT_EQ(KeyHit(KEY_UP), 1);
    // The flush reaches every key, also ones never queried.
    headless::TapKey(KEY_ESCAPE);
    FlushKeys();
    EXPECT_EQ(KeyHit(KEY_ESCAPE), 0);
    // KEY_UP was pressed and never released, yet after the flush it reads as not down.
    EXPECT_FALSE(KeyDown(KEY_UP));
}

TEST_F(InputTest, CodesOutsideTheKeyboardAreHarmless) {
    // Codes below and far above the keyboard's keys go through both the headless helper and the
    // internal event entry point. Neither a count nor a held state may come of them.
    for (int key : {-1, 256, 100000}) {
        headless::PressKey(key);
        platform_internal::keyEvent(key, true);
        EXPECT_EQ(KeyHit(key), 0);
        EXPECT_FALSE(KeyDown(key));
    }
}

}  // namespace
