// Effects and floating texts: lifetimes in steps, what each step draws, and
// the hand-over at the end of the ship's explosion.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "effects.h"
#include "harness.h"
#include "image.h"
#include "main.h"
#include "media.h"
#include "name_entry.h"
#include "run.h"
#include "score_table.h"

namespace {

using headless::DrawCall;

// Effect alphas run outside 0..1 (the ship's explosion ends at -5.04), so checks compare what a
// draw can actually show.
float clampedAlpha(const DrawCall& call) {
    return std::clamp(call.alpha, 0.0f, 1.0f);
}

// Each effect step is expected to leave white as the draw colour, so that whatever is drawn after
// it is not tinted.
bool whiteInForce() {
    int r = 0, g = 0, b = 0;
    GetColor(r, g, b);
    return r == 255 && g == 255 && b == 255;
}

// Calls iniVars after the start-up, so that the counters and lists the tests read begin from the
// values it sets.
class EffectsTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        trovik::iniVars();
    }

    // Steps an effect until it has left its list (it is the only one there):
    // one entry per step, holding that step's draw calls.
    template <class T>
    std::vector<std::vector<DrawCall>> runOut(const std::shared_ptr<T>& effect, const ListRef& list) {
        // One vector of draw calls per update, cut from the platform's running record at the mark
        // taken just before that update.
        std::vector<std::vector<DrawCall>> steps;
        // Stops once the list is empty, so the final entry is the step that removed the effect.
        // The 1000 cap ends an effect that never leaves; its step count then fails the test.
        while (CountList(list) > 0 && steps.size() < 1000) {
            const std::size_t mark = headless::CurrentDraws().size();
            effect->update();
            const auto& all = headless::CurrentDraws();
            steps.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(mark), all.end());
            EXPECT_TRUE(whiteInForce()) << "colour left over after step " << steps.size();
        }
        return steps;
    }
};

TEST_F(EffectsTest, FloatingTextRisesGrowsAndFadesOverThirtyFourSteps) {
    struct Case {
        float scale;
        float lastScale;
    };
    // Scale grows 0.03 per step, so after 33 steps it stands at scale + 0.99.
    for (const Case c : {Case{3, 3.99f}, Case{5, 5.99f}}) {
        SCOPED_TRACE(c.scale);
        auto text = trovik::tEventText::ini(250, 70, "LEVEL UP", c.scale, c.scale);
        const auto steps = runOut(text, trovik::listEventText);
        ASSERT_EQ(steps.size(), 34u);
        for (std::size_t k = 0; k < steps.size(); ++k) {
            ASSERT_EQ(steps[k].size(), 1u);
            const DrawCall& d = steps[k][0];
            EXPECT_EQ(d.kind, DrawCall::kText);
            EXPECT_EQ(d.name, "LEVEL UP");
            EXPECT_EQ(d.x, 250.0f);
            // Drawn before it moves: the first step draws at 70, and each later step draws 2
            // higher.
            EXPECT_EQ(d.y, 70.0f - 2.0f * static_cast<float>(k));  // my, my - 2, ..., my - 66
            EXPECT_EQ(d.rotation, 0.0f);
            EXPECT_EQ(d.red + d.green + d.blue, 0) << "texts are black";
        }
        EXPECT_EQ(steps.front()[0].alpha, 1.0f);
        EXPECT_NEAR(steps[1][0].alpha, 0.97f, 1e-6);
        // The 34th draw shows 1 - 33 * 0.03, accumulated in float.
        EXPECT_NEAR(steps.back()[0].alpha, 0.0100004f, 5e-8);
        EXPECT_EQ(steps.front()[0].scaleX, c.scale);
        EXPECT_NEAR(steps.back()[0].scaleX, c.lastScale, 1e-4);
        EXPECT_NEAR(steps.back()[0].scaleY, c.lastScale, 1e-4);
        // After its last step the text holds 1 - 34 * 0.03, below zero.
        EXPECT_NEAR(text->alpha, -0.02f, 1e-6);
    }
}

TEST_F(EffectsTest, SparkDrawsItsSpeedAcrossThenDown) {
    // A seed whose first two draws differ, so a swapped order shows.
    std::int32_t seed = 1, across = 0, down = 0;
    // Takes the first seed from 1 whose two draws in -10..10 differ.
    for (;; ++seed) {
        SeedRnd(seed);
        across = Rand(-10, 10);
        down = Rand(-10, 10);
        if (across != down) break;
    }
    SeedRnd(seed);
    auto spark = trovik::tHitSpark::ini(0, 0, 0, 0, 0);
    // The first draw becomes speedX and the second becomes speedY.
    EXPECT_EQ(spark->speedX, static_cast<float>(across));
    EXPECT_EQ(spark->speedY, static_cast<float>(down));
    EXPECT_EQ(spark->image, trovik::imageHitSpark);
}

TEST_F(EffectsTest, SparkGrowsDriftsAndFadesOverEighteenSteps) {
    auto spark = trovik::tHitSpark::ini(100.5f, 200, 10, 20, 30);
    // Fixed speeds replace the random ones so that each step's position can be computed.
    spark->speedX = 3;
    spark->speedY = -4;
    const auto steps = runOut(spark, trovik::listFX);
    ASSERT_EQ(steps.size(), 18u);
    for (std::size_t k = 0; k < steps.size(); ++k) {
        ASSERT_EQ(steps[k].size(), 1u);
        const DrawCall& d = steps[k][0];
        const float n = static_cast<float>(k);
        EXPECT_EQ(d.kind, DrawCall::kImage);
        EXPECT_EQ(d.name, trovik::imageHitSpark->name);
        // Step k draws at scale k + 1 and at the start position plus k times the speed. The spark
        // moves after it draws.
        EXPECT_EQ(d.scaleX, n + 1.0f);
        EXPECT_EQ(d.scaleY, n + 1.0f);
        EXPECT_EQ(d.x, 100.5f + 3.0f * n);
        EXPECT_EQ(d.y, 200.0f - 4.0f * n);
        EXPECT_EQ(d.red, 10);
        EXPECT_EQ(d.green, 20);
        EXPECT_EQ(d.blue, 30);
    }
    EXPECT_EQ(steps.front()[0].alpha, 1.0f);
    EXPECT_NEAR(steps[1][0].alpha, 0.95f, 1e-6);
    // 1 - 17 * 0.05 = 0.15 on the 18th draw.
    EXPECT_NEAR(steps.back()[0].alpha, 0.15f, 1e-6);
    // Just under the float bound 0.1: a nineteenth step would show the
    // bound had been taken in double.
    EXPECT_LT(spark->alpha, 0.1f);
    // 1 - 18 * 0.05 accumulated in float.
    EXPECT_NEAR(spark->alpha, 0.0999998f, 1e-7);
}

TEST_F(EffectsTest, EnemyExplosionDrawsThirteenGrowingDiscs) {
    // Disc colour 1, 2, 3 shows the tint is passed through unchanged.
    auto explosion = trovik::tEnemyExplosion::ini(300.5f, 200, 1, 2, 3);
    const auto steps = runOut(explosion, trovik::listFX);
    ASSERT_EQ(steps.size(), 13u);
    for (std::size_t k = 0; k < steps.size(); ++k) {
        ASSERT_EQ(steps[k].size(), 1u);
        const DrawCall& d = steps[k][0];
        const float diameter = 10.0f + 20.0f * static_cast<float>(k);  // 10, 30, ..., 250
        EXPECT_EQ(d.kind, DrawCall::kOval);
        EXPECT_EQ(d.width, diameter);
        EXPECT_EQ(d.height, diameter);
        // Ovals take their top-left corner, so subtracting half the diameter keeps each disc
        // centred on (300.5, 200).
        EXPECT_EQ(d.x, 300.5f - diameter / 2);
        EXPECT_EQ(d.y, 200.0f - diameter / 2);
        EXPECT_EQ(d.scaleX, 1.0f);
        EXPECT_EQ(d.rotation, 0.0f);
        EXPECT_EQ(d.red, 1);
        EXPECT_EQ(d.green, 2);
        EXPECT_EQ(d.blue, 3);
    }
    EXPECT_EQ(steps.front()[0].alpha, 1.0f);
    // Alpha falls 0.08 per step: 1 - 12 * 0.08 = 0.04 on the 13th draw, and 1 - 13 * 0.08 = -0.04
    // after it.
    EXPECT_NEAR(steps.back()[0].alpha, 0.04f, 1e-6);
    EXPECT_NEAR(explosion->alpha, -0.04f, 1e-6);
}

// The ship's explosion, run to its end, with a score that does or does not
// reach the table's tenth entry.
TEST_F(EffectsTest, ShipExplosionRunsOneHundredFiftyOneStepsThenLeavesPlay) {
    // aboveTenth is added to the tenth table score. A score of 0 (equal to the tenth) leads to
    // name entry; a score of -1 (below it) leads straight to the score table.
    struct Case {
        std::int64_t aboveTenth;
        std::int32_t nextState;
    };
    for (const Case c : {Case{0, trovik::stateNameEntry}, Case{-1, trovik::stateScoreTable}}) {
        SCOPED_TRACE(c.aboveTenth);
        // Reset for each case, because the first case leaves a name entry behind and a changed
        // game state.
        trovik::iniVars();
        trovik::score = trovik::scoreListScore[9] + c.aboveTenth;
        // Cleared so the check below shows whether the explosion's end created a name entry.
        trovik::nameEntry = nullptr;
        trovik::gameState = trovik::statePlay;
        auto explosion = trovik::tPlayerExplosion::ini(400, 300);

        std::vector<std::vector<DrawCall>> steps;
        // Stepped by hand rather than through runOut, because the game state must be checked after
        // every step.
        for (int k = 1; k <= 151; ++k) {
            const std::size_t mark = headless::CurrentDraws().size();
            explosion->update();
            const auto& all = headless::CurrentDraws();
            steps.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(mark), all.end());
            ASSERT_TRUE(whiteInForce());
            if (k < 151) {
                ASSERT_EQ(trovik::gameState, trovik::statePlay) << "step " << k;
                ASSERT_EQ(CountList(trovik::listFX), 1) << "step " << k;
            }
        }
        EXPECT_EQ(trovik::gameState, c.nextState);
        EXPECT_EQ(CountList(trovik::listFX), 0);
        EXPECT_EQ(trovik::nameEntry != nullptr, c.nextState == trovik::stateNameEntry);
        if (trovik::nameEntry) {
            EXPECT_EQ(trovik::nameEntry->position, 1);
        }

        for (std::size_t k = 0; k < steps.size(); ++k) {
            SCOPED_TRACE(k + 1);
            // Every step draws the banner first and then the red disc.
            ASSERT_EQ(steps[k].size(), 2u);
            const DrawCall& banner = steps[k][0];
            const DrawCall& disc = steps[k][1];
            EXPECT_EQ(banner.kind, DrawCall::kImage);
            EXPECT_EQ(banner.name, trovik::imageGameover->name);
            EXPECT_EQ(banner.x, 350.0f);
            EXPECT_EQ(banner.y, 175.0f);
            EXPECT_EQ(banner.red + banner.green + banner.blue, 3 * 255) << "the banner is untinted";
            // The disc grows 20 per step from 30: 30 + 20 * 24 = 510 on step 25, and 3030 on step
            // 151.
            const float diameter = 30.0f + 20.0f * static_cast<float>(k);
            EXPECT_EQ(disc.kind, DrawCall::kOval);
            EXPECT_EQ(disc.width, diameter);
            EXPECT_EQ(disc.x, 400.0f - diameter / 2);
            EXPECT_EQ(disc.y, 300.0f - diameter / 2);
            EXPECT_EQ(disc.red, 255);
            EXPECT_EQ(disc.green + disc.blue, 0);
            if (k >= 25) {  // from the 26th step the banner is opaque, the disc gone
                EXPECT_EQ(clampedAlpha(banner), 1.0f);
                EXPECT_EQ(clampedAlpha(disc), 0.0f);
            }
        }
        EXPECT_EQ(clampedAlpha(steps[0][0]), 0.0f);
        EXPECT_EQ(clampedAlpha(steps[0][1]), 1.0f);
        // The banner fades in by 0.04 per step as the disc fades out by the same amount: 0.96
        // against 0.04 on step 25.
        EXPECT_NEAR(clampedAlpha(steps[24][0]), 0.96f, 1e-6);
        EXPECT_NEAR(clampedAlpha(steps[24][1]), 0.04f, 1e-6);
        EXPECT_EQ(steps[24][1].width, 510.0f);
        EXPECT_EQ(steps[150][1].width, 3030.0f);
        // 1 - 151 * 0.04, the disc's alpha after the last step.
        EXPECT_NEAR(explosion->alpha, -5.04f, 1e-5);
    }
}

}  // namespace
