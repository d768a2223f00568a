// Run rules: the run start, the clock with its warnings and the time-out,
// timed spawning, the extra enemy after a kill, the variant choice, the item
// drop, the level cap, and what the order of the object walk means for
// enemies added during it.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "display.h"
#include "effects.h"
#include "enemy_kinds.h"
#include "harness.h"
#include "items.h"
#include "media.h"
#include "player.h"
#include "run.h"
#include "score_table.h"
#include "screens.h"

namespace {

// Sounds are matched by these exact names in the harness's record of plays.
const std::string kWarning = "incbin::assets/sounds/timeWarning.wav";
const std::string kPlayerExplode = "incbin::assets/sounds/playerExplode.wav";
const std::string kPlayerHit = "incbin::assets/sounds/playerHit.wav";
const std::string kLevelUp = "incbin::assets/sounds/levelUp.wav";

class RunTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        trovik::iniVars();
    }

    // Counts every recorded play of the sound; tests compare counts before and after a call to
    // find new plays.
    static int count(const std::string& sound) {
        int n = 0;
        for (const auto& played : headless::PlayedSounds()) n += played.name == sound;
        return n;
    }

    // Counts "LEVEL UP" event texts that are still listed.
    static int levelUpTexts() {
        int n = 0;
        trovik::listEventText->forEach<trovik::tEventText>(
            [&](const std::shared_ptr<trovik::tEventText>& t) { n += t->text == "LEVEL UP"; });
        return n;
    }

    // The variant (1 to 10) that addEnemy's table gives for a listed enemy.
    static int variantOf(const std::shared_ptr<trovik::tEnemy>& e) {
        // tEnemy1 is variant 1 or 2 by speed −1 or 1; tEnemy4 needs speedPhi 1 and then radial
        // speed 1 or −1 for 5 or 6; tEnemy5 is 7 or 8 by speed 2 or −2. Any other mix gives 0,
        // which the tests count as no variant.
        if (std::dynamic_pointer_cast<trovik::tEnemy1>(e)) return e->speed == -1 ? 1 : e->speed == 1 ? 2 : 0;
        if (std::dynamic_pointer_cast<trovik::tEnemy2>(e)) return 3;
        if (std::dynamic_pointer_cast<trovik::tEnemy3>(e)) return 4;
        if (auto k4 = std::dynamic_pointer_cast<trovik::tEnemy4>(e)) {
            if (k4->speedPhi != 1) return 0;
            return k4->speedRadius == 1 ? 5 : k4->speedRadius == -1 ? 6 : 0;
        }
        if (std::dynamic_pointer_cast<trovik::tEnemy5>(e)) return e->speed == 2 ? 7 : e->speed == -2 ? 8 : 0;
        if (std::dynamic_pointer_cast<trovik::tEnemy6>(e)) return 9;
        if (std::dynamic_pointer_cast<trovik::tEnemy7>(e)) return 10;
        return 0;
    }
};

TEST_F(RunTest, RunStartResetsTheRunStateAndDropsThePreviousRun) {
    trovik::tEnemy2::ini();
    // These weak pointers expire only once nothing holds the old list or its enemy, so the checks
    // at the end show that iniVars replaced listEnemy and let the old objects go.
    std::weak_ptr<trovik::tEnemy> old = trovik::tEnemy3::ini();
    const std::weak_ptr<TList> oldEnemies = trovik::listEnemy;
    trovik::playerActive = 0;
    trovik::playerAlpha = 0.5f;
    trovik::playerPhi = 77;
    trovik::playerRadius = 200;
    trovik::playerSpeed = 3;
    trovik::playerHitX = trovik::playerHitY = 4;
    trovik::playerBrake = 0.5f;
    trovik::playerRotation = 7;
    trovik::combo = trovik::shotlength = 5;
    trovik::comboMultiplier = 100;
    trovik::maxCombo = 9;
    trovik::score = 12345;
    trovik::time = 3;
    trovik::timerFrame = trovik::frame = 44;
    trovik::difficulty = 12;
    trovik::shotEnemies = 7;
    trovik::pause = 1;
    trovik::logoRotation = 33;
    trovik::rank = 4;
    trovik::playerX = 123;
    trovik::playerY = 456;
    trovik::playerName = "XYZ";
    trovik::scoreListName.fill("old");
    // Saved so the run start can be shown to leave the backdrop colour and its target alone.
    const float backdrop = trovik::red, backdropTarget = trovik::tred;

    trovik::iniVars();

    EXPECT_EQ(trovik::playerActive, 1);
    EXPECT_EQ(trovik::playerAlpha, 0.0f);
    EXPECT_EQ(trovik::playerPhi, 0.0f);
    EXPECT_EQ(trovik::playerRadius, 110.0f);
    EXPECT_EQ(trovik::playerSpeed, 1.0f);
    EXPECT_EQ(trovik::playerHitX, 0.0f);
    EXPECT_EQ(trovik::playerHitY, 0.0f);
    EXPECT_EQ(trovik::playerBrake, 0.0f);
    EXPECT_EQ(trovik::playerRotation, 0.0f);
    EXPECT_EQ(trovik::combo, 0);
    EXPECT_EQ(trovik::comboMultiplier, 0);
    EXPECT_EQ(trovik::maxCombo, 0);
    EXPECT_EQ(trovik::shotlength, 0);
    EXPECT_EQ(trovik::score, 0);
    EXPECT_EQ(trovik::time, 90);
    EXPECT_EQ(trovik::timerFrame, 0);
    EXPECT_EQ(trovik::frame, 0);
    EXPECT_EQ(trovik::difficulty, 1.0f);
    EXPECT_EQ(trovik::shotEnemies, 0);
    EXPECT_EQ(trovik::pause, -1);
    EXPECT_EQ(trovik::logoRotation, 0.0f);
    EXPECT_EQ(trovik::rank, -1);
    EXPECT_EQ(trovik::scoreListName[0], "TRV");  // read again from the file
    // Left alone: the ship's next step sets its position, and the run start
    // touches neither the last name entered nor the backdrop colour.
    EXPECT_EQ(trovik::playerX, 123.0f);
    EXPECT_EQ(trovik::playerY, 456.0f);
    EXPECT_EQ(trovik::playerName, "XYZ");
    EXPECT_EQ(trovik::red, backdrop);
    EXPECT_EQ(trovik::tred, backdropTarget);

    // The six lists come back non-null and empty.
    EXPECT_TRUE(oldEnemies.expired());
    EXPECT_TRUE(old.expired());
    for (const ListRef& list : {trovik::listEnemy, trovik::listBulletPlayer, trovik::listBulletEnemy,
                                trovik::listFX, trovik::listExtra, trovik::listEventText}) {
        ASSERT_TRUE(list);
        EXPECT_EQ(CountList(list), 0);
    }
}

// The clock drops from 90 to 89 on frame 61; at level 1 the first enemy comes on frame 60 + 1 +
// 134 + 1 = 196, and the spawn counter is then back at 0.
TEST_F(RunTest, InPlayTheClockTicksOn61stFrameAndTheFirstEnemyComesOnThe196th) {
    startRun();  // from the title screen, as a player starts one
    frames(60);
    EXPECT_EQ(trovik::time, 90);
    frames(1);
    EXPECT_EQ(trovik::time, 89);
    frames(195 - 61);
    EXPECT_EQ(CountList(trovik::listEnemy), 0);
    frames(1);
    EXPECT_EQ(CountList(trovik::listEnemy), 1);
    EXPECT_EQ(trovik::frame, 0);
}

// countTime and checkGameOver run once per simulated frame, and each tick takes 61 frames, so tick
// k lands on frame 61k. Warnings come on ticks 80 to 89 (frames 4880 to 5429, time 10 down to 1),
// and tick 90 on frame 5490 ends the run with no warning.
TEST_F(RunTest, ClockWarnsOnTheLastTenTicksAndRunsOutOnFrame5490) {
    trovik::playerX = 222;
    trovik::playerY = 333;
    std::vector<int> warnings;
    int timeOut = 0;
    // The 200 frames past the time-out show that the end's sounds and effects happen only once.
    for (int f = 1; f <= 5490 + 200; ++f) {
        const int before = count(kWarning);
        trovik::countTime();
        trovik::checkGameOver();
        if (count(kWarning) > before) warnings.push_back(f);
        // Records only the first frame on which the ship is inactive.
        if (trovik::playerActive == 0 && timeOut == 0) timeOut = f;
    }
    std::vector<int> expected;
    for (int k = 0; k < 10; ++k) expected.push_back(4880 + 61 * k);
    EXPECT_EQ(warnings, expected);
    EXPECT_EQ(timeOut, 5490);
    EXPECT_EQ(trovik::time, 0);

    // Exactly once: the explosion sounds, the backdrop's grey, the effects at the ship.
    EXPECT_EQ(count(kPlayerExplode), 1);
    EXPECT_EQ(count(kPlayerHit), 1);
    EXPECT_EQ(count(kLevelUp), 1);
    const auto& played = headless::PlayedSounds();
    ASSERT_GE(played.size(), 3u);
    // The three end sounds are the last ones played, in this order.
    EXPECT_EQ(played[played.size() - 3].name, kPlayerExplode);
    EXPECT_EQ(played[played.size() - 2].name, kPlayerHit);
    EXPECT_EQ(played[played.size() - 1].name, kLevelUp);
    EXPECT_EQ(trovik::tred, 155.0f);
    EXPECT_EQ(trovik::tgreen, 155.0f);
    EXPECT_EQ(trovik::tblue, 155.0f);
    std::string order;
    trovik::listFX->forEach<trovik::tFX>([&](const std::shared_ptr<trovik::tFX>& fx) {
        if (auto disc = std::dynamic_pointer_cast<trovik::tEnemyExplosion>(fx)) {
            order += 'd';
            EXPECT_EQ(disc->red, 0);
            EXPECT_EQ(disc->x, 222.0f);
        } else if (auto ship = std::dynamic_pointer_cast<trovik::tPlayerExplosion>(fx)) {
            order += 'p';
            EXPECT_EQ(ship->y, 333.0f);
        } else if (auto spark = std::dynamic_pointer_cast<trovik::tHitSpark>(fx)) {
            order += 's';
            EXPECT_EQ(spark->red, 0);
            EXPECT_EQ(spark->x, 222.0f);
        }
    });
    // The list holds one black disc, then the ship explosion, then 14 black sparks, all at the
    // ship's position.
    EXPECT_EQ(order, "dp" + std::string(14, 's'));
}

// The level sets the spawn period: 201 - 5 x level frames up to level 40.
struct SpawnCase {
    float level;
    std::int32_t startFrame;
    int firstSpawn;
};

class RunSpawnTest : public RunTest, public ::testing::WithParamInterface<SpawnCase> {};

// Counts enemyTimer calls until the first enemy appears; the loop stops at firstSpawn, so a spawn
// that comes later shows up as 0.
TEST_P(RunSpawnTest, SpawnsWhenTheFrameCountPassesItsBound) {
    const SpawnCase c = GetParam();
    trovik::difficulty = c.level;
    trovik::frame = c.startFrame;
    int spawned = 0;
    // Level 2 from 190 reaches its bound of 191 on the first call, and level 1 from 194 needs two
    // calls to reach 196.
    for (int f = 1; f <= c.firstSpawn && spawned == 0; ++f) {
        trovik::enemyTimer();
        if (CountList(trovik::listEnemy) > 0) spawned = f;
    }
    EXPECT_EQ(spawned, c.firstSpawn);
    EXPECT_EQ(trovik::frame, 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, RunSpawnTest,
                         ::testing::Values(SpawnCase{1, 0, 196}, SpawnCase{2, 0, 191}, SpawnCase{39, 0, 6},
                                           SpawnCase{40, 0, 1}, SpawnCase{100, 0, 1},
                                           // a level-up that lowers the bound below the count
                                           SpawnCase{2, 190, 1}, SpawnCase{1, 194, 2}));

// The frame counter still advances with the ship gone, but no enemy is added.
TEST_F(RunTest, NothingSpawnsByTimeOnceTheShipIsGone) {
    trovik::playerActive = 0;
    for (int f = 0; f < 400; ++f) trovik::enemyTimer();
    EXPECT_EQ(CountList(trovik::listEnemy), 0);
    EXPECT_EQ(trovik::frame, 400);
}

// After a kill: one more enemy while fewer than level / 5 are left.
struct RefillCase {
    float level;
    int left;
    bool adds;
};

class RunRefillTest : public RunTest, public ::testing::WithParamInterface<RefillCase> {};

// The count left must be strictly below level / 5: level 6 gives 1.2, so 1 left adds one and 2 do
// not; level 15 gives 3, so 2 left add one and 3 do not.
TEST_P(RunRefillTest, AddsOneEnemyWhenFewerThanAFifthOfTheLevelAreLeft) {
    const RefillCase c = GetParam();
    trovik::difficulty = c.level;
    for (int i = 0; i < c.left; ++i) trovik::tEnemy2::ini();
    trovik::checkEnemy();
    EXPECT_EQ(CountList(trovik::listEnemy), c.left + (c.adds ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(Counts, RunRefillTest,
                         ::testing::Values(RefillCase{1, 0, true}, RefillCase{1, 1, false},
                                           RefillCase{5, 0, true}, RefillCase{5, 1, false},
                                           RefillCase{6, 1, true}, RefillCase{6, 2, false},
                                           RefillCase{11, 2, true}, RefillCase{15, 2, true},
                                           RefillCase{15, 3, false}));

// The variants a level can make.
struct VariantCase {
    float level;
    std::set<int> variants;
};

class RunVariantTest : public RunTest, public ::testing::WithParamInterface<VariantCase> {};

TEST_P(RunVariantTest, TheLevelUnlocksTheVariantsInOrder) {
    // A fixed seed makes the 1000 draws repeat. Level n allows variants 1 to n, up to ten.
    SeedRnd(4242);
    trovik::difficulty = GetParam().level;
    const int draws = 1000;
    for (int i = 0; i < draws; ++i) trovik::addEnemy();
    ASSERT_EQ(CountList(trovik::listEnemy), draws);
    std::vector<int> counts(11, 0);
    trovik::listEnemy->forEach<trovik::tEnemy>(
        [&](const std::shared_ptr<trovik::tEnemy>& e) { ++counts[variantOf(e)]; });
    std::set<int> seen;
    for (int v = 0; v <= 10; ++v)
        if (counts[v] > 0) seen.insert(v);
    EXPECT_EQ(seen, GetParam().variants);
    // Even odds among those allowed.
    for (int v : GetParam().variants) EXPECT_GT(counts[v], draws / static_cast<int>(seen.size()) * 6 / 10);
}

INSTANTIATE_TEST_SUITE_P(Levels, RunVariantTest,
                         ::testing::Values(VariantCase{1, {1}}, VariantCase{2, {1, 2}},
                                           VariantCase{5, {1, 2, 3, 4, 5}},
                                           VariantCase{10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
                                           VariantCase{100, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}));

// Below level 1 the first draw can give 0, which names no variant: it is
// drawn again among all ten, so every call still makes one enemy.
TEST_F(RunTest, ADrawOutsideTheTableIsDrawnAgainAmongAllTen) {
    // Difficulty 0 still yields one enemy per call, each with a known variant.
    SeedRnd(4242);
    trovik::difficulty = 0;
    for (int i = 0; i < 200; ++i) trovik::addEnemy();
    EXPECT_EQ(CountList(trovik::listEnemy), 200);
    trovik::listEnemy->forEach<trovik::tEnemy>(
        [&](const std::shared_ptr<trovik::tEnemy>& e) { EXPECT_NE(variantOf(e), 0); });
}

TEST_F(RunTest, EveryKillDropsOneItemMostlyThreeSeconds) {
    SeedRnd(77);
    int energy = 0;
    // Each call adds exactly one item at the given point; energy items must number between 6 and
    // 44 of the 2000.
    for (int i = 0; i < 2000; ++i) trovik::addExtra(123.5f, 456.25f);
    ASSERT_EQ(CountList(trovik::listExtra), 2000);
    trovik::listExtra->forEach<trovik::tExtra>([&](const std::shared_ptr<trovik::tExtra>& item) {
        EXPECT_EQ(item->x, 123.5f);
        EXPECT_EQ(item->y, 456.25f);
        energy += std::dynamic_pointer_cast<trovik::tExtraEnergy>(item) != nullptr;
    });
    EXPECT_GT(energy, 5);  // about one in a hundred
    EXPECT_LT(energy, 45);
}

TEST_F(RunTest, TheLevelStopsAtHundredOnThe990thKill) {
    // Ten kills per level: 980 kills reach level 99 and the 990th reaches 100, each level-up
    // adding one text and one sound, 99 in all.
    for (int kill = 1; kill <= 989; ++kill) trovik::enemyShot();
    EXPECT_EQ(trovik::difficulty, 99.0f);
    trovik::enemyShot();
    EXPECT_EQ(trovik::difficulty, 100.0f);
    EXPECT_EQ(trovik::shotEnemies, 0);
    EXPECT_EQ(levelUpTexts(), 99);
    EXPECT_EQ(count(kLevelUp), 99);

    const float red = trovik::tred, green = trovik::tgreen, blue = trovik::tblue;
    // At the cap, kills leave the level, the kill counter, the texts, the sounds and the backdrop
    // target unchanged.
    for (int kill = 1; kill <= 30; ++kill) trovik::enemyShot();
    EXPECT_EQ(trovik::difficulty, 100.0f);
    EXPECT_EQ(trovik::shotEnemies, 0);
    EXPECT_EQ(levelUpTexts(), 99);
    EXPECT_EQ(count(kLevelUp), 99);
    EXPECT_EQ(trovik::tred, red);
    EXPECT_EQ(trovik::tgreen, green);
    EXPECT_EQ(trovik::tblue, blue);
}

// A kill in the object walk adds an enemy through checkEnemy. When the
// killed enemy was the last one listed, the walk ends with it and the new
// enemy waits for the next frame; otherwise the walk reaches it at once.
class RunWalkTest : public RunTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RunWalkTest, AnEnemyAddedByAKillStepsThisFrameUnlessTheKilledWasLast) {
    const bool killedIsLast = GetParam();
    trovik::difficulty = 6;  // one enemy left is fewer than 6 / 5
    // Parks the ship far from both enemies, so the only contact in the walk is the shot with the
    // target.
    trovik::playerX = -500;
    trovik::playerY = -500;
    auto makeTarget = [] {
        auto e = trovik::tEnemy1::ini(1.0f);
        e->phi = 0;
        e->radius = 200;
        e->speed = 0;
        e->alpha = 1;
        e->scale = 1;
        e->energy = 1;
        return e;
    };
    auto makeBystander = [] {
        auto e = trovik::tEnemy2::ini();
        e->phi = 180;
        return e;
    };
    std::shared_ptr<trovik::tEnemy> target, bystander;
    if (killedIsLast) {
        bystander = makeBystander();
        target = makeTarget();
    } else {
        target = makeTarget();
        bystander = makeBystander();
    }
    // At (550, 350) the shot sits 200 right of the centre at angle 0, the target's spot on its
    // radius-200 orbit.
    auto shot = trovik::tBulletPlayer::ini(0, 110);
    shot->x = 550;
    shot->y = 350;

    trovik::updateGameObjects();

    // One kill scores 100; the two listed enemies are the bystander and the one checkEnemy added.
    ASSERT_EQ(trovik::score, 100);
    ASSERT_EQ(CountList(trovik::listEnemy), 2);
    std::shared_ptr<trovik::tEnemy> added;
    trovik::listEnemy->forEach<trovik::tEnemy>([&](const std::shared_ptr<trovik::tEnemy>& e) {
        if (e != bystander) added = e;
    });
    ASSERT_TRUE(added);
    // The new enemy's alpha shows whether the walk reached it: 0 if it waits for the next frame,
    // 0.01 if it was stepped in this one.
    EXPECT_EQ(added->alpha, killedIsLast ? 0.0f : 0.01f);
}

// Names the two instances after the killed enemy's place in the list.
INSTANTIATE_TEST_SUITE_P(Orders, RunWalkTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("KilledLast") : std::string("KilledFirst");
                         });

}  // namespace
