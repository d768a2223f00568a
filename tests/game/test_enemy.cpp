// The enemy base: the fade-in, shots hitting and killing with the whole kill
// chain (again for every further shot in the same step), the ram on the ship
// and the enemy bullet's hit, each with its penalty chain. Overlaps are the
// real picture test on the pictures as loaded.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effects.h"
#include "enemy.h"
#include "enemy_kinds.h"
#include "harness.h"
#include "media.h"
#include "player.h"
#include "run.h"

namespace {

// Sound names as the headless platform records them; the tests compare them in the order they were
// played.
const std::string kHit = "incbin::assets/sounds/enemyHit.wav";
const std::string kExplode = "incbin::assets/sounds/enemyExplode.wav";
const std::string kPlayerHit = "incbin::assets/sounds/playerHit.wav";
const std::string kLevelUp = "incbin::assets/sounds/levelUp.wav";

class EnemyTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        trovik::iniVars();
        trovik::playerX = -500;  // far from every enemy unless a test puts it there
        trovik::playerY = -500;
        // Sounds played during start-up are counted here so that soundsSinceSetUp leaves them out.
        soundsAtSetUp_ = headless::PlayedSounds().size();
    }

    // A faded-in, full-size kind-1 enemy standing still at (x, 350).
    static std::shared_ptr<trovik::tEnemy1> standingEnemy(float x, std::int32_t energy) {
        // phi, radius and speed are chosen so that update leaves the enemy at (x, 350). Alpha and
        // scale at 1 pass the fade-in guards on hits and rams.
        auto e = trovik::tEnemy1::ini(-1.0f);
        e->phi = 0;
        e->radius = x - 350;
        e->speed = 0;
        e->alpha = 1;
        e->scale = 1;
        e->rotation = 0;
        e->energy = energy;
        e->x = x;  // where its update places it
        e->y = 350;
        return e;
    }

    // A shot already stepped to (x, y).
    static std::shared_ptr<trovik::tBulletPlayer> shotAt(float x, float y) {
        // The position set below overrides the one passed to ini.
        auto shot = trovik::tBulletPlayer::ini(0, 110);
        shot->x = x;
        shot->y = y;
        return shot;
    }

    // One enemy's step as the object walk makes it.
    static void step(const std::shared_ptr<trovik::tEnemy>& e) {
        // bulletCollision runs before playerCollision, so a kill and a ram in the same step happen
        // in that order, which the kill-then-ram test relies on.
        e->grow();
        e->display();
        e->update();
        e->bulletCollision();
        e->playerCollision();
    }

    std::vector<std::string> soundsSinceSetUp() const {
        std::vector<std::string> names;
        const auto& played = headless::PlayedSounds();
        for (std::size_t i = soundsAtSetUp_; i < played.size(); ++i) names.push_back(played[i].name);
        return names;
    }

    static std::vector<std::string> texts() {
        std::vector<std::string> result;
        trovik::listEventText->forEach<trovik::tEventText>(
            [&](const std::shared_ptr<trovik::tEventText>& t) { result.push_back(t->text); });
        return result;
    }

    // The effects in list order, by kind: 's' spark, 'w'/'b' white/black disc.
    static std::string effectOrder() {
        std::string order;
        trovik::listFX->forEach<trovik::tFX>([&](const std::shared_ptr<trovik::tFX>& fx) {
            if (auto disc = std::dynamic_pointer_cast<trovik::tEnemyExplosion>(fx)) {
                order += disc->red == 255 ? 'w' : 'b';
            } else if (std::dynamic_pointer_cast<trovik::tHitSpark>(fx)) {
                order += 's';
            } else {
                order += '?';
            }
        });
        return order;
    }

    // Compares pointers, so this asks about this very object and not about an equal one.
    static bool listed(const ListRef& list, const std::shared_ptr<Object>& object) {
        bool found = false;
        list->forEach<Object>([&](const std::shared_ptr<Object>& o) { found = found || o == object; });
        return found;
    }

    std::size_t soundsAtSetUp_ = 0;
};

TEST_F(EnemyTest, FadesAndGrowsInOverNinetyOneSteps) {
    auto e = trovik::tEnemy2::ini();
    // Rotation is drawn at creation within 0..359.
    const std::int32_t rotation = e->rotation;
    ASSERT_GE(rotation, 0);
    ASSERT_LE(rotation, 359);
    for (int i = 1; i <= 90; ++i) e->grow();
    // 0.9 is the same bound the shot guard uses: an enemy at exactly 0.9 is not hit.
    EXPECT_FALSE(e->alpha > 0.9f);
    e->grow();
    EXPECT_TRUE(e->alpha > 0.9f);
    for (int i = 92; i <= 101; ++i) e->grow();
    // Growth stops after the 101st call at 1.0099994, which is float accumulation of 1.01. Scale
    // follows alpha throughout.
    EXPECT_EQ(e->alpha, 1.0099994f);
    EXPECT_EQ(e->scale, e->alpha);
    e->grow();
    EXPECT_EQ(e->alpha, 1.0099994f);
    // Rotation keeps turning 2 per call even after growth has stopped: 102 calls add 204.
    EXPECT_EQ(e->rotation, rotation + 2 * 102);
}

// One step of an enemy with the given energy, with two shots on it.
struct TwoShotsCase {
    // energy is the enemy's energy before the step; kills is how many of the two shots are
    // expected to run the kill chain.
    std::int32_t energy;
    int kills;
};

class EnemyTwoShotsTest : public EnemyTest, public ::testing::WithParamInterface<TwoShotsCase> {};

TEST_P(EnemyTwoShotsTest, EveryShotOnAKilledEnemyPaysTheKillChainAgain) {
    // Energy 1 expects two kill chains: the second shot still hits an enemy already at zero, and
    // pays again.
    const TwoShotsCase c = GetParam();
    trovik::combo = 3;
    trovik::comboMultiplier = 60;
    trovik::score = 1000;
    auto e = standingEnemy(550, c.energy);
    shotAt(550, 350);
    shotAt(551, 352);

    step(e);

    EXPECT_EQ(CountList(trovik::listBulletPlayer), 0);  // both shots hit
    // Each shot takes off one energy, even past zero.
    EXPECT_EQ(e->energy, c.energy - 2);
    EXPECT_EQ(listed(trovik::listEnemy, e), c.kills == 0);

    std::vector<std::string> sounds{kHit};
    if (c.energy <= 1) sounds.push_back(kExplode);
    sounds.push_back(kHit);
    if (c.energy <= 2) sounds.push_back(kExplode);
    EXPECT_EQ(soundsSinceSetUp(), sounds);

    // Each kill adds 100 plus the multiplier before the combo rises: 100 + 60, then 100 + 80 once
    // the combo is 4 and the multiplier is 20 * 4.
    const std::int64_t scores[] = {1000, 1000 + 160, 1000 + 160 + 180};
    EXPECT_EQ(trovik::score, scores[c.kills]);
    EXPECT_EQ(trovik::combo, 3 + c.kills);
    EXPECT_EQ(trovik::comboMultiplier, 20 * trovik::combo);
    EXPECT_EQ(trovik::shotEnemies, c.kills);
    EXPECT_EQ(CountList(trovik::listExtra), c.kills);
    EXPECT_EQ(texts(), std::vector<std::string>(c.kills, "SPEED UP!"));
    // Every hit leaves 5 sparks, and every kill adds one white disc and 22 more sparks.
    EXPECT_EQ(CountList(trovik::listFX), 2 * 5 + c.kills * (1 + 22));
    float speed = 1;
    // Added in float, the same way the game adds it, so the comparison can be exact.
    for (int i = 0; i < c.kills; ++i) speed += 0.04f;
    EXPECT_EQ(trovik::playerSpeed, speed);
}

INSTANTIATE_TEST_SUITE_P(Energies, EnemyTwoShotsTest,
                         ::testing::Values(TwoShotsCase{1, 2}, TwoShotsCase{2, 1}, TwoShotsCase{3, 0}));

// What stops a shot: the fade-in, the picture test itself.
struct ShotGuardCase {
    float alpha;
    float shotX;
    bool hit;
};

class EnemyShotGuardTest : public EnemyTest, public ::testing::WithParamInterface<ShotGuardCase> {};

// Cases: 0.9 alpha fails the fade-in bound, and a shot 70 pixels to the right misses the picture.
TEST_P(EnemyShotGuardTest, OnlyAFadedInEnemyUnderTheShotIsHit) {
    const ShotGuardCase c = GetParam();
    auto e = standingEnemy(550, 3);
    e->alpha = c.alpha;
    shotAt(c.shotX, 350);
    e->display();
    e->update();
    e->bulletCollision();
    EXPECT_EQ(e->energy, c.hit ? 2 : 3);
    EXPECT_EQ(CountList(trovik::listBulletPlayer), c.hit ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, EnemyShotGuardTest,
                         ::testing::Values(ShotGuardCase{1.0f, 550, true}, ShotGuardCase{0.9f, 550, false},
                                           ShotGuardCase{1.0f, 620, false}));

// The hit removes the shot from its list, so the second enemy's step finds no shot left.
TEST_F(EnemyTest, AShotHitsOnlyTheOldestEnemyItOverlaps) {
    auto first = standingEnemy(550, 3);
    auto second = standingEnemy(550, 3);
    shotAt(550, 350);
    step(first);
    step(second);
    EXPECT_EQ(first->energy, 2);
    EXPECT_EQ(second->energy, 3);
}

TEST_F(EnemyTest, TheTenthKillRaisesTheLevelBeforeItsExtraEnemyIsDecided) {
    trovik::difficulty = 5;
    trovik::shotEnemies = 9;
    trovik::tEnemy2::ini();  // one enemy left after the kill: 1 is not below 5 / 5, but is below 6 / 5
    auto e = standingEnemy(550, 1);
    shotAt(550, 350);
    step(e);
    // The tenth kill raises the level by one and resets the kill count to zero.
    EXPECT_EQ(trovik::difficulty, 6.0f);
    EXPECT_EQ(trovik::shotEnemies, 0);
    EXPECT_EQ(CountList(trovik::listEnemy), 2);
}

TEST_F(EnemyTest, SpeedsUpOnHundredAndOneKillsThenShowsMaxSpeed) {
    // Starts from the values iniVars set, so the combo would reach 102 without its cap.
    for (int kill = 1; kill <= 102; ++kill) {
        auto e = standingEnemy(550, 1);
        shotAt(550, 350);
        e->display();
        e->bulletCollision();
        if (kill == 100) {
            // 1 + 100 * 0.04 accumulated in float falls just under 5. That lets a 101st speed-up
            // happen, giving 5.0399961; the 102nd kill shows MAX SPEED instead.
            EXPECT_EQ(trovik::playerSpeed, 4.9999962f);
        }
    }
    EXPECT_EQ(trovik::playerSpeed, 5.0399961f);
    const auto shown = texts();
    int speedUps = 0;
    for (const auto& t : shown) speedUps += t == "SPEED UP!";
    EXPECT_EQ(speedUps, 101);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "MAX SPEED!");
    // The combo stops at 99 and its bonus with it.
    EXPECT_EQ(trovik::combo, 99);
    EXPECT_EQ(trovik::comboMultiplier, 99 * 20);
}

TEST_F(EnemyTest, AKillFollowedByARamInOneStepRecordsTheRaisedCombo) {
    trovik::playerActive = 1;
    trovik::playerAlpha = 1;
    trovik::playerX = 550;
    trovik::playerY = 350;
    trovik::combo = 4;
    trovik::comboMultiplier = 80;
    trovik::maxCombo = 2;
    auto e = standingEnemy(550, 1);
    shotAt(550, 350);

    // The kill raises the combo from 4 to 5 and scores 100 + 80. The ram in the same step then
    // records 5 as maxCombo, zeroes the combo, and takes 30 off the clock's 90.
    step(e);

    EXPECT_EQ(trovik::maxCombo, 5);
    EXPECT_EQ(trovik::combo, 0);
    EXPECT_EQ(trovik::comboMultiplier, 0);
    EXPECT_EQ(trovik::score, 180);
    EXPECT_EQ(trovik::time, 60);
    EXPECT_EQ(trovik::playerAlpha, 0.0f);
    EXPECT_EQ(trovik::playerSpeed, 1.0f);
    EXPECT_EQ(trovik::playerBrake, 0.0f);
    // The ship's values after a ram: hidden, at speed 1, with no brake, rotation 1000 and hit
    // offsets of 10.
    EXPECT_EQ(trovik::playerRotation, 1000.0f);
    EXPECT_EQ(trovik::playerHitX, 10.0f);
    EXPECT_EQ(trovik::playerHitY, 10.0f);
    EXPECT_EQ(soundsSinceSetUp(), (std::vector<std::string>{kHit, kExplode, kPlayerHit, kExplode, kLevelUp}));
    EXPECT_EQ(texts(), (std::vector<std::string>{"SPEED UP!", "OH NO!"}));
    // The kill's sparks and white disc, then the ram's sparks before its two discs.
    EXPECT_EQ(effectOrder(), std::string(5, 's') + "w" + std::string(22, 's') + std::string(17, 's') + "wb");
}

// What keeps an enemy from hitting the ship.
struct RamGuardCase {
    float enemyAlpha;
    float playerAlpha;
    std::int32_t playerActive;
    float playerX;
};

class EnemyRamGuardTest : public EnemyTest, public ::testing::WithParamInterface<RamGuardCase> {};

// Each case breaks one condition: enemy alpha 0.9, ship alpha 0.9, ship not active, or the ship 90
// pixels away.
TEST_P(EnemyRamGuardTest, NoRamWithoutBothFadedInTheShipInPlayAndAnOverlap) {
    const RamGuardCase c = GetParam();
    trovik::playerAlpha = c.playerAlpha;
    trovik::playerActive = c.playerActive;
    trovik::playerX = c.playerX;
    trovik::playerY = 350;
    auto e = standingEnemy(550, 3);
    e->alpha = c.enemyAlpha;
    e->display();
    e->update();
    e->playerCollision();
    EXPECT_TRUE(listed(trovik::listEnemy, e));
    // 90 is the clock value iniVars leaves, so any hit would have lowered it.
    EXPECT_EQ(trovik::time, 90);
    EXPECT_TRUE(soundsSinceSetUp().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, EnemyRamGuardTest,
                         ::testing::Values(RamGuardCase{0.9f, 1, 1, 550}, RamGuardCase{1, 0.9f, 1, 550},
                                           RamGuardCase{1, 1, 0, 550}, RamGuardCase{1, 1, 1, 640}));

TEST_F(EnemyTest, ABulletHitEndsTheComboWithoutRecordingIt) {
    trovik::playerActive = 1;
    trovik::playerAlpha = 1;
    trovik::playerX = 460;
    trovik::playerY = 350;
    trovik::combo = 7;
    trovik::comboMultiplier = 140;
    trovik::maxCombo = 2;
    trovik::playerSpeed = 2;
    trovik::playerBrake = 1;
    // Placed 2 pixels right of the ship and 1 below it, and not moving.
    auto b = trovik::tBulletEnemy3::ini(462, 351, 0, 0);

    b->update();
    b->playerCollision();

    // Unlike a ram, the combo of 7 is never recorded as maxCombo.
    EXPECT_EQ(trovik::maxCombo, 2);
    EXPECT_EQ(trovik::combo, 0);
    EXPECT_EQ(trovik::comboMultiplier, 0);
    EXPECT_EQ(trovik::time, 60);
    EXPECT_EQ(trovik::playerAlpha, 0.0f);
    EXPECT_EQ(trovik::playerSpeed, 1.0f);
    EXPECT_EQ(trovik::playerBrake, 0.0f);
    EXPECT_EQ(trovik::playerRotation, 1000.0f);
    EXPECT_EQ(CountList(trovik::listBulletEnemy), 0);
    EXPECT_EQ(soundsSinceSetUp(), (std::vector<std::string>{kPlayerHit, kExplode, kLevelUp}));
    EXPECT_EQ(texts(), std::vector<std::string>{"OH NO!"});
    // The discs come before the sparks here, the other way round from a ram.
    EXPECT_EQ(effectOrder(), "wb" + std::string(17, 's'));
}

// The clock after a hit on the ship: thirty seconds off, never below 0.
struct ClockCase {
    // The clock values before and after one bullet hit.
    std::int32_t before;
    std::int32_t after;
};

class EnemyHitClockTest : public EnemyTest, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(EnemyHitClockTest, AHitTakesThirtySecondsDownToZero) {
    trovik::playerActive = 1;
    trovik::playerAlpha = 1;
    trovik::playerX = 460;
    trovik::playerY = 350;
    trovik::time = GetParam().before;
    auto b = trovik::tBulletEnemy3::ini(460, 350, 0, 0);
    b->update();
    b->playerCollision();
    EXPECT_EQ(trovik::time, GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(Times, EnemyHitClockTest,
                         ::testing::Values(ClockCase{0, 0}, ClockCase{10, 0}, ClockCase{30, 0},
                                           ClockCase{31, 1}, ClockCase{90, 60}));

TEST_F(EnemyTest, AShotNotYetSteppedIsTestedAtTheOrigin) {
    // Standing at the origin with no speed, so only a shot still at the origin can overlap it.
    auto e = trovik::tEnemy6::ini();
    e->x = 0;
    e->y = 0;
    e->speedX = 0;
    e->speedy = 0;
    e->alpha = 1;
    e->scale = 1;
    e->energy = 3;
    // The hit shows this shot is tested at the origin, not at the place passed to ini.
    trovik::tBulletPlayer::ini(0, 200);  // fired by the ship, not yet stepped
    step(e);
    EXPECT_EQ(e->energy, 2);
}

}  // namespace
