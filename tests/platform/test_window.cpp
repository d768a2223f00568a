// Frames on the headless backend: the pacing of Flip on the virtual clock,
// the close request, and the order of presenting, logs and the key script.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "internal.h"
#include "platform.h"

namespace {

// Each test starts from headless::Use(), which resets the virtual clock, the present log, draws,
// sounds, keys, the close request and the flip script.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { headless::Use(); }

    // Returns every present time since the last Use(), not only those of these frames; -1 paces by
    // the rate given to Graphics.
    static std::vector<std::int64_t> flip(int frames) {
        for (int i = 0; i < frames; ++i) Flip(-1);
        return headless::PresentTimes();
    }
};

// At 60 Hz each due time is the opening time plus n times 1000/60 with the fraction kept, so steps
// run 16, 17, 17 and frame 60 lands exactly one second on, at 1005. MilliSecs reads the same
// virtual clock Flip waited on.
TEST_F(WindowTest, DueTimesAdvanceSixteenSeventeenSeventeen) {
    headless::AdvanceMs(5);  // the window opens at 5 ms
    Graphics(700, 700, 0, 60, 0);
    const auto times = flip(120);
    const std::vector<std::int64_t> first(times.begin(), times.begin() + 7);
    EXPECT_EQ(first, (std::vector<std::int64_t>{21, 38, 55, 71, 88, 105, 121}));
    EXPECT_EQ(times[59], 1005);
    EXPECT_EQ(times[119], 2005);
    EXPECT_EQ(MilliSecs(), 2005);
}

// At 30 Hz, 33.3 ms per frame gives 33, 66, 100, and 30 frames end at exactly 1000.
TEST_F(WindowTest, OtherRatesCarryTheirRemainder) {
    Graphics(700, 700, 0, 30, 0);
    const auto times = flip(30);
    EXPECT_EQ(std::vector<std::int64_t>(times.begin(), times.begin() + 3),
              (std::vector<std::int64_t>{33, 66, 100}));
    EXPECT_EQ(times.back(), 1000);
}

// The script spends 15 ms of each 16 or 17 ms frame; Flip waits only for the rest, so the due
// times stay 16, 33, 50.
TEST_F(WindowTest, WorkWithinTheFrameDoesNotMoveItsDueTime) {
    Graphics(700, 700, 0, 60, 0);
    headless::OnFlip([](int) { headless::AdvanceMs(15); });
    EXPECT_EQ(flip(3), (std::vector<std::int64_t>{16, 33, 50}));
}

TEST_F(WindowTest, LateFrameIsShownAtOnceAndNotCaughtUp) {
    Graphics(700, 700, 0, 60, 0);
    // The third frame's work overruns by far: 40 ms instead of at most 16.
    headless::OnFlip([](int frame) {
        // The script for frame 3 runs after that frame is shown at 50, so the 40 ms pushes the
        // clock to 90.
        if (frame == 3) headless::AdvanceMs(40);
    });
    // Due 66 has passed at 90: shown at 90, then the normal pace from there.
    EXPECT_EQ(flip(7), (std::vector<std::int64_t>{16, 33, 50, 90, 107, 124, 140}));
}

// The first due time, 16, has long passed, so the frame shows at 3000 and the pace continues from
// there, with no burst of frames to catch up.
TEST_F(WindowTest, LongStallBeforeTheFirstFrame) {
    Graphics(700, 700, 0, 60, 0);
    headless::AdvanceMs(3000);  // loading
    EXPECT_EQ(flip(3), (std::vector<std::int64_t>{3000, 3017, 3034}));
}

// Flip(0) presents at once even at 60 Hz, and a rate of 0 makes Flip(-1) present at once too: both
// at 4 ms.
TEST_F(WindowTest, UnpacedFlips) {
    Graphics(700, 700, 0, 60, 0);
    headless::AdvanceMs(4);
    Flip(0);
    Graphics(700, 700, 0, 0, 0);
    Flip(-1);
    EXPECT_EQ(headless::PresentTimes(), (std::vector<std::int64_t>{4, 4}));
}

// Close requests do not stack: two give one true, the query clears it, and Use() drops a pending
// one.
TEST_F(WindowTest, AppTerminateClearsAfterAQuery) {
    EXPECT_FALSE(AppTerminate());
    headless::RequestClose();
    headless::RequestClose();
    EXPECT_TRUE(AppTerminate());
    EXPECT_FALSE(AppTerminate());
    headless::RequestClose();
    headless::Use();
    EXPECT_FALSE(AppTerminate());
}

TEST_F(WindowTest, FlipPresentsThenRunsTheScript) {
    Graphics(700, 700, 0, 60, 0);
    // What the script saw each time it ran.
    struct Seen {
        int frame;
        int presented;
        std::int64_t now;
        std::size_t lastDraws;
        std::size_t currentDraws;
    };
    std::vector<Seen> seen;
    headless::OnFlip([&](int frame) {
        seen.push_back({frame, headless::FramesPresented(), headless::NowMs(),
                        headless::LastFrameDraws().size(), headless::CurrentDraws().size()});
        // A tap during frame 1's script is what the KeyHit after the first Flip reads.
        if (frame == 1) headless::TapKey(KEY_SPACE);
    });

    headless::DrawCall text{};
    text.kind = headless::DrawCall::kText;
    text.name = "LOADING...";
    platform_internal::recordDraw(text);
    platform_internal::recordSound("incbin::a.wav");
    EXPECT_EQ(KeyHit(KEY_SPACE), 0);
    Flip();
    // The press made by the script is taken in by the next frame's query.
    EXPECT_EQ(KeyHit(KEY_SPACE), 1);
    platform_internal::recordSound("incbin::b.wav");
    Flip();

    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].frame, 1);
    EXPECT_EQ(seen[0].presented, 1);
    EXPECT_EQ(seen[0].now, 16);
    EXPECT_EQ(seen[0].lastDraws, 1u);
    EXPECT_EQ(seen[0].currentDraws, 0u);
    EXPECT_EQ(seen[1].frame, 2);
    EXPECT_EQ(seen[1].lastDraws, 0u);
    // Sounds carry the number of frames presented when they played: 0 before the first Flip, 1
    // after it.
    ASSERT_EQ(headless::PlayedSounds().size(), 2u);
    EXPECT_EQ(headless::PlayedSounds()[0].name, "incbin::a.wav");
    EXPECT_EQ(headless::PlayedSounds()[0].frame, 0);
    EXPECT_EQ(headless::PlayedSounds()[1].frame, 1);
    EXPECT_EQ(headless::FramesPresented(), 2);
}

// The script presses P after each frame, so a key left down would show if Use() kept the old
// state.
TEST_F(WindowTest, UseStartsEverythingAfresh) {
    Graphics(700, 700, 0, 60, 0);
    headless::OnFlip([](int) { headless::PressKey(KEY_P); });
    platform_internal::recordSound("incbin::a.wav");
    platform_internal::recordDraw(headless::DrawCall{});
    flip(3);
    headless::Use();
    EXPECT_TRUE(headless::Active());
    EXPECT_EQ(headless::NowMs(), 0);
    EXPECT_EQ(headless::FramesPresented(), 0);
    EXPECT_TRUE(headless::PresentTimes().empty());
    EXPECT_TRUE(headless::PlayedSounds().empty());
    EXPECT_TRUE(headless::CurrentDraws().empty());
    EXPECT_TRUE(headless::LastFrameDraws().empty());
    EXPECT_FALSE(KeyDown(KEY_P));
    // The old script is gone and pacing counts from the new clock.
    Flip();
    EXPECT_FALSE(KeyDown(KEY_P));
    EXPECT_EQ(headless::PresentTimes(), (std::vector<std::int64_t>{16}));
}

}  // namespace
