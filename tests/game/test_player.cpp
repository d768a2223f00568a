// The ship and its shots: the fade-in, the brake, the wrap, the orbit keys,
// the automatic fire, and the shots' pace, fade and reach, all of which
// follow from the 32-bit arithmetic and the truncated angle steps.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "harness.h"
#include "image.h"
#include "media.h"
#include "player.h"
#include "run.h"

namespace {

using headless::DrawCall;

// ship_ is stepped by hand through update rather than through the frame loop; the state read back
// lives in trovik's globals, which iniVars resets before each test.
class PlayerTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        trovik::iniVars();
        ship_ = std::make_shared<trovik::tPlayer>();
    }

    // Releases both orbit keys so that a key held with PressKey in one test does not carry into
    // the next.
    void TearDown() override {
        headless::ReleaseKey(KEY_UP);
        headless::ReleaseKey(KEY_DOWN);
        GameTest::TearDown();
    }

    void steps(int n) {
        for (int i = 0; i < n; ++i) ship_->update();
    }

    // Keeps the last image draw of this frame with the image's name; a default DrawCall comes back
    // if none is found.
    static DrawCall lastDrawOf(const ImageRef& image) {
        DrawCall found{};
        for (const auto& call : headless::CurrentDraws())
            if (call.kind == DrawCall::kImage && call.name == image->name) found = call;
        return found;
    }

    // Keeps the last shot forEach visits; the pointer is empty when the list is empty.
    static std::shared_ptr<trovik::tBulletPlayer> lastShot() {
        std::shared_ptr<trovik::tBulletPlayer> last;
        trovik::listBulletPlayer->forEach<trovik::tBulletPlayer>(
            [&](const std::shared_ptr<trovik::tBulletPlayer>& s) { last = s; });
        return last;
    }

    std::shared_ptr<trovik::tPlayer> ship_;
};

// After 30 steps alpha is still at most 0.9, and after 31 it is above 0.9; three more steps bring
// it to about 1.02, after which it no longer changes, so the fade overshoots 1 and then holds.
TEST_F(PlayerTest, FadesInAboveNinetyPercentOnlyAfterThe31stStep) {
    steps(30);
    EXPECT_FALSE(trovik::playerAlpha > 0.9f);
    steps(1);
    EXPECT_TRUE(trovik::playerAlpha > 0.9f);
    steps(3);
    const float top = trovik::playerAlpha;
    EXPECT_NEAR(top, 1.02f, 1e-5f);
    steps(5);
    EXPECT_EQ(trovik::playerAlpha, top);
}

// The brake stops growing once it is at least 1, so the float shortfall after 100 additions costs
// one more step and leaves it near 1.01 rather than 1.
TEST_F(PlayerTest, StartsFromStandstillAndEndsAPercentFast) {
    steps(1);
    EXPECT_EQ(trovik::playerPhi, 0.0f);
    steps(1);
    EXPECT_EQ(trovik::playerPhi, 0.01f);
    steps(98);  // the brake's 100th addition leaves it just short of 1
    EXPECT_LT(trovik::playerBrake, 1.0f);
    steps(1);
    EXPECT_NEAR(trovik::playerBrake, 1.01f, 1e-5f);
    const float brake = trovik::playerBrake;
    steps(1);
    EXPECT_EQ(trovik::playerBrake, brake);
}

// The wrap sets the angle to exactly 1, whatever the excess.
struct WrapCase {
    float before, speed, after;
};

class PlayerWrapTest : public PlayerTest, public ::testing::WithParamInterface<WrapCase> {};

// With brake 1 a step adds the speed: 359 + 1 gives exactly 360, which is kept, while 359.5 + 2
// and 360 + 4 pass 360 and restart at 1 instead of at the excess.
TEST_P(PlayerWrapTest, PassingThreeSixtyRestartsAtOne) {
    trovik::playerBrake = 1;
    trovik::playerPhi = GetParam().before;
    trovik::playerSpeed = GetParam().speed;
    steps(1);
    EXPECT_EQ(trovik::playerPhi, GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(Angles, PlayerWrapTest,
                         ::testing::Values(WrapCase{359, 1, 360}, WrapCase{359.5f, 2, 1},
                                           WrapCase{360, 4, 1}));

// Holding Up moves the radius out from 110 by 6 per step: 110 + 31 × 6 = 296, and the 32nd step
// lands on 302, where it stops.
TEST_F(PlayerTest, OrbitKeysReachThreeOhTwoAndBackInThirtyTwoSteps) {
    headless::PressKey(KEY_UP);
    steps(31);
    EXPECT_EQ(trovik::playerRadius, 296.0f);
    steps(1);
    EXPECT_EQ(trovik::playerRadius, 302.0f);
    steps(3);
    EXPECT_EQ(trovik::playerRadius, 302.0f);

    // Both keys: 302 steps back to 296 and stays there.
    headless::PressKey(KEY_DOWN);
    steps(1);
    EXPECT_EQ(trovik::playerRadius, 296.0f);
    steps(2);
    EXPECT_EQ(trovik::playerRadius, 296.0f);

    // With only Down held, the radius falls from 296 to 110 in 31 steps of 6 and then holds at
    // 110.
    headless::ReleaseKey(KEY_UP);
    steps(31);
    EXPECT_EQ(trovik::playerRadius, 110.0f);
    steps(1);
    EXPECT_EQ(trovik::playerRadius, 110.0f);
}

// No shot appears in five steps; one appears on the sixth and another on the twelfth. The shot
// copies the ship's angle truncated to an integer and the radius from before this step's key move,
// and its x stays 0 until its own update places it.
TEST_F(PlayerTest, FiresInEverySixthStepAtItsTruncatedAngleAndRadius) {
    trovik::playerSpeed = 2.7f;
    trovik::playerBrake = 1;
    trovik::playerRadius = 110;
    headless::PressKey(KEY_UP);  // the shot takes the radius before the keys
    steps(5);
    EXPECT_EQ(CountList(trovik::listBulletPlayer), 0);
    const float radiusBefore = trovik::playerRadius;
    steps(1);
    ASSERT_EQ(CountList(trovik::listBulletPlayer), 1);
    auto shot = lastShot();
    EXPECT_EQ(shot->phi, static_cast<std::int32_t>(trovik::playerPhi));
    EXPECT_EQ(shot->phiOriginal, shot->phi);
    EXPECT_EQ(shot->radius, radiusBefore);
    EXPECT_EQ(shot->x, 0.0f);  // not placed until its first update
    steps(5);
    EXPECT_EQ(CountList(trovik::listBulletPlayer), 1);
    steps(1);
    EXPECT_EQ(CountList(trovik::listBulletPlayer), 2);
}

// A hit offset of 10 moves the drawn sprite off the ship's position by at most 10 on each axis for
// 45 of 60 steps. After the first step the rotation is 0 + 1000 − 1 = 999, and by the formula
// below the spin keeps 0.9 of itself each step, totalling about 9922 after 60 steps.
TEST_F(PlayerTest, AHitShakesTheDrawingFor45StepsAndSpinsTheSprite) {
    trovik::playerHitX = 10;
    trovik::playerHitY = 10;
    trovik::playerRotation = 1000;
    ship_->rotation = 0;
    int shaken = 0;
    for (int i = 0; i < 60; ++i) {
        steps(1);
        const DrawCall d = lastDrawOf(trovik::imagePlayer);
        if (i == 0) {
            EXPECT_EQ(d.rotation, 0.0f);  // drawn before its step's spin
            EXPECT_EQ(ship_->rotation, 999.0f);
        }
        if (d.x != trovik::playerX || d.y != trovik::playerY) {
            ++shaken;
            EXPECT_LE(std::fabs(d.x - trovik::playerX), 10.0f);
            EXPECT_LE(std::fabs(d.y - trovik::playerY), 10.0f);
        }
    }
    EXPECT_EQ(shaken, 45);
    // About 10,000 degrees of spin from the hit on top of -1 per step.
    EXPECT_NEAR(ship_->rotation, 1000.0 * (1.0 - std::pow(0.9, 60)) / 0.1 - 60.0, 1.0);
}

// One update of a shot from 0 degrees: the angle steps are truncated.
struct PaceCase {
    float speed;
    std::int32_t turn, reference;
};

class PlayerShotPaceTest : public PlayerTest, public ::testing::WithParamInterface<PaceCase> {};

TEST_P(PlayerShotPaceTest, TurnsFourTimesTheSpeedInWholeDegrees) {
    trovik::playerSpeed = GetParam().speed;
    auto shot = trovik::tBulletPlayer::ini(0, 110);
    shot->update();
    EXPECT_EQ(shot->phi, GetParam().turn);
    EXPECT_EQ(shot->phiOriginal, GetParam().reference);
    EXPECT_EQ(shot->radius, 110.0f + GetParam().speed / 5.0f);
}

INSTANTIATE_TEST_SUITE_P(Speeds, PlayerShotPaceTest,
                         ::testing::Values(PaceCase{1, 4, 1}, PaceCase{std::nextafter(1.25f, 0.0f), 4, 1},
                                           PaceCase{1.28f, 5, 1}, PaceCase{1.52f, 6, 1},
                                           PaceCase{std::nextafter(2.0f, 0.0f), 7, 1}, PaceCase{2.04f, 8, 2},
                                           PaceCase{5.0399961f, 20, 5}));

// While gain g and reach s hold, fading starts in update (180 + s) / g + 1
// and the shot is gone 19 updates later.
struct FadeCase {
    float speed;
    std::int32_t combo;
    int fadeStart, removal;
};

class PlayerShotFadeTest : public PlayerTest, public ::testing::WithParamInterface<FadeCase> {};

TEST_P(PlayerShotFadeTest, FadesOnceItHasGainedHalfATurnPlusItsReach) {
    const FadeCase c = GetParam();
    trovik::playerSpeed = c.speed;
    // The gain is turn minus reference from the pace table, and the reach here is combo × 10. For
    // speed 1.28 and combo 5: (180 + 50) / 4 + 1 = 58 with whole-number division, and removal
    // comes at 58 + 19 = 77.
    trovik::shotlength = c.combo * 10;
    auto shot = trovik::tBulletPlayer::ini(0, 110);
    for (int i = 1; i < c.fadeStart; ++i) shot->update();
    EXPECT_EQ(shot->alpha, 1.0f);
    shot->update();
    EXPECT_LT(shot->alpha, 1.0f);
    for (int i = c.fadeStart + 1; i < c.removal; ++i) shot->update();
    EXPECT_EQ(lastShot(), shot);
    shot->update();
    EXPECT_EQ(CountList(trovik::listBulletPlayer), 0);
    EXPECT_NEAR(lastDrawOf(trovik::imageBulletPlayer).alpha, 0.05f, 1e-5f);  // its last drawing
}

INSTANTIATE_TEST_SUITE_P(Paces, PlayerShotFadeTest,
                         ::testing::Values(FadeCase{1, 0, 61, 80}, FadeCase{1.28f, 5, 58, 77},
                                           FadeCase{2.04f, 0, 31, 50}, FadeCase{5.0399961f, 99, 79, 98}));

// At speed 1 the radius grows by 0.2 per update: 302 + 140 × 0.2 and 110 + 1100 × 0.2 both come to
// 330; the 5000 cap ends the loop if a shot is never removed.
TEST_F(PlayerTest, AShotPassesThreeThirtyIn140UpdatesFromTheOuterOrbit1100FromTheInner) {
    trovik::shotlength = 1 << 20;  // no fading: the reach alone decides
    auto updatesToRemoval = [](const std::shared_ptr<trovik::tBulletPlayer>& shot) {
        int n = 0;
        while (CountList(trovik::listBulletPlayer) > 0 && n < 5000) {
            shot->update();
            ++n;
        }
        return n;
    };
    EXPECT_EQ(updatesToRemoval(trovik::tBulletPlayer::ini(0, 302)), 140);
    EXPECT_EQ(updatesToRemoval(trovik::tBulletPlayer::ini(0, 110)), 1100);
}

// With brake 1 and speed 1, the shot fired on step 6 takes phi 37.6 truncated; its first update
// turns it by 4, draws it within 2 units of the ship, and uses phi − 4, its angle before that
// turn, as the rotation.
TEST_F(PlayerTest, ItsFirstDrawingIsWhereTheShipWas) {
    trovik::playerBrake = 1;
    trovik::playerPhi = 37.6f;
    steps(6);
    auto shot = lastShot();
    ASSERT_TRUE(shot);
    shot->update();
    const DrawCall d = lastDrawOf(trovik::imageBulletPlayer);
    EXPECT_NEAR(d.x, trovik::playerX, 2.0f);
    EXPECT_NEAR(d.y, trovik::playerY, 2.0f);
    EXPECT_EQ(d.rotation, static_cast<float>(shot->phi - 4));
}

}  // namespace
