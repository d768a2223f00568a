// The real game's frames painted in bands on several threads are the frames
// of one thread, byte for byte: the title, then a run crowded as a long one
// gets (every enemy kind, their shots, sparks, discs, texts, items, the orbit
// disc and the display), all made by the game's own routines.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "crowded_run.h"
#include "harness.h"
#include "internal.h"
#include "run.h"
#include "test_hooks.h"

namespace {

constexpr int kTitleFrames = 30;
constexpr int kPlayFrames = 300;

std::uint64_t frameHash() {
    const std::uint32_t* pixels = headless::Framebuffer();
    std::uint64_t hash = 1469598103934665603ull;
    for (int i = 0; i < headless::kWidth * headless::kHeight; ++i) {
        hash ^= pixels[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

class FramesOnThreadsTest : public GameTest {
protected:
    void TearDown() override {
        platform_internal::shareOutEveryFrame(false);
        platform_internal::setDrawingThreads(0);
        GameTest::TearDown();
    }

    // Every frame's hash, from a fresh start-up: the title, then the crowded
    // run that the busy-frame benchmarks time (crowded_run.h).
    std::vector<std::uint64_t> frameHashes(int threads, bool shareOutEveryFrame) {
        platform_internal::setDrawingThreads(threads);
        platform_internal::shareOutEveryFrame(shareOutEveryFrame);
        headless::Use();
        trovik::startUp();
        std::vector<std::uint64_t> hashes;
        for (int i = 0; i < kTitleFrames; ++i) {
            frames(1);
            hashes.push_back(frameHash());
        }
        startRun();
        frames(1);  // the first play frame places the ship
        trovik_test::crowdTheRun();
        for (int i = 0; i < kPlayFrames; ++i) {
            frames(1);
            hashes.push_back(frameHash());
        }
        EXPECT_EQ(trovik::gameState, trovik::statePlay);
        EXPECT_GT(CountList(trovik::listEnemy), 300) << "crowded by the end";
        return hashes;
    }
};

TEST_F(FramesOnThreadsTest, BusyFramesOnEightThreadsAreTheFramesOfOne) {
    const std::vector<std::uint64_t> one = frameHashes(1, false);
    const std::vector<std::uint64_t> eight = frameHashes(8, true);
    ASSERT_EQ(one.size(), static_cast<std::size_t>(kTitleFrames + kPlayFrames));
    ASSERT_EQ(eight.size(), one.size());
    for (std::size_t frame = 0; frame < one.size(); ++frame)
        ASSERT_EQ(eight[frame], one[frame]) << "frame " << frame;
}

}  // namespace
