// Run state and run rules.
//
// Features: the run globals and the six object lists, the run start, the run
// clock with its warning, timed spawning and the extra spawn after a kill,
// the choice among the ten enemy variants, the item drop, the kill counter
// with the level-up, the time-out and the fixed per-frame walk of the lists.
//
// Relies on: the platform's lists, Rand and PlaySound; the effects, items and
// enemy kinds' creators; the backdrop routines (display.h); the score table's
// reading (score_table.h).
#include "run.h"

#include "display.h"
#include "effects.h"
#include "enemy_kinds.h"
#include "items.h"
#include "media.h"
#include "player.h"
#include "score_table.h"
#include "screens.h"

namespace trovik {

// ---------------------------------------------------------------------------
// Run state: zeros until the first run starts
// ---------------------------------------------------------------------------

std::int32_t playerActive = 0;
float playerX = 0, playerY = 0;
float playerAlpha = 0;
float playerPhi = 0;
float playerRadius = 0;
float playerSpeed = 0;
float playerHitX = 0, playerHitY = 0;
float playerBrake = 0;
float playerRotation = 0;
std::int32_t combo = 0;
std::int32_t comboMultiplier = 0;
std::int64_t maxCombo = 0;
std::int32_t shotlength = 0;
std::int64_t score = 0;
std::int32_t time = 0;
std::int32_t timerFrame = 0;
std::int32_t frame = 0;
float difficulty = 0;
std::int32_t shotEnemies = 0;
std::int32_t pause = 0;

ListRef listEnemy, listBulletPlayer, listBulletEnemy, listFX, listExtra, listEventText;

// ---------------------------------------------------------------------------
// Run start
// ---------------------------------------------------------------------------

void iniVars() {
    playerActive = 1;
    playerAlpha = 0;
    playerPhi = 0;
    playerRadius = 110;
    playerSpeed = 1;
    playerHitX = 0;
    playerHitY = 0;
    playerBrake = 0;
    frame = 0;
    time = 90;
    score = 0;
    combo = 0;
    shotlength = 0;
    comboMultiplier = 0;
    maxCombo = 0;
    playerRotation = 0;
    timerFrame = 0;
    difficulty = 1;

    // Dropping the old lists drops every object of the previous run with them.
    listEnemy = CreateList();
    listBulletPlayer = CreateList();
    listBulletEnemy = CreateList();
    listFX = CreateList();
    listExtra = CreateList();
    listEventText = CreateList();

    pause = -1;
    logoRotation = 0;
    shotEnemies = 0;

    iniScoreLists();
    rank = -1;
}

// ---------------------------------------------------------------------------
// Per-frame rules
// ---------------------------------------------------------------------------

// A clock second is 61 frames; the last ten seconds each sound a warning.
void countTime() {
    timerFrame += 1;
    if (timerFrame > 60) {
        timerFrame = 0;
        if (time > 0) time -= 1;
        if (time < 11 && time > 0) PlaySound(soundTimeWarning);
    }
}

// Every object takes its step once per frame, lists in a fixed order. All
// calls of a step are made even when an earlier one took the object out of
// its list: an enemy that left the field still runs both hit tests.
void updateGameObjects() {
    listExtra->forEach<tExtra>([](const std::shared_ptr<tExtra>& e) {
        e->move();
        e->update();
    });
    listEnemy->forEach<tEnemy>([](const std::shared_ptr<tEnemy>& e) {
        e->grow();
        e->display();
        e->update();
        e->bulletCollision();
        e->playerCollision();
    });
    listBulletEnemy->forEach<tBulletEnemy>([](const std::shared_ptr<tBulletEnemy>& b) {
        b->update();
        b->playerCollision();
    });
    listBulletPlayer->forEach<tBulletPlayer>([](const std::shared_ptr<tBulletPlayer>& b) { b->update(); });
    listFX->forEach<tFX>([](const std::shared_ptr<tFX>& fx) { fx->update(); });
}

// The spawn period shrinks by five frames per level; from level 40 on an
// enemy comes every frame. Nothing spawns by time once the ship is gone.
void enemyTimer() {
    frame += 1;
    if (static_cast<float>(frame) > 200.0f - 5.0f * difficulty && playerActive == 1) {
        addEnemy();
        frame = 0;
    }
}

void checkGameOver() {
    if (time < 1 && playerActive == 1) {
        grey();
        playerActive = 0;
        PlaySound(soundPlayerExplode);
        PlaySound(soundPlayerHit);
        PlaySound(soundLevelUp);
        tEnemyExplosion::ini(playerX, playerY, 0, 0, 0);
        tPlayerExplosion::ini(playerX, playerY);
        for (int i = 0; i < 14; ++i) tHitSpark::ini(playerX, playerY, 0, 0, 0);
    }
}

// ---------------------------------------------------------------------------
// Kill rules
// ---------------------------------------------------------------------------

// Every tenth kill raises the level.
void enemyShot() {
    shotEnemies += 1;
    if (shotEnemies == 10) {
        increaseDifficulty();
        shotEnemies = 0;
    }
}

// One kill in a hundred drops the +30 seconds item, the rest +3 seconds.
void addExtra(float mx, float my) {
    const std::int32_t r = Rand(1, 100);
    if (r < 2) {
        tExtraEnergy::ini(mx, my);
    } else {
        tExtraTime::ini(mx, my);
    }
}

// Keeps the field from running empty: at least one enemy per five levels.
// The killed enemy has already left the list.
void checkEnemy() {
    if (static_cast<float>(CountList(listEnemy)) < difficulty / 5.0f) addEnemy();
}

// The level unlocks the variants one by one; from level 10 on all ten are
// equally likely. A draw that names no variant is drawn again among all ten,
// so every call makes exactly one enemy.
void addEnemy() {
    std::int32_t k = Rand(1, static_cast<std::int32_t>(difficulty));
    if (k < 1 || k > 10) k = Rand(1, 10);
    switch (k) {
        case 1:
            tEnemy1::ini(-1.0f);
            break;
        case 2:
            tEnemy1::ini(1.0f);
            break;
        case 3:
            tEnemy2::ini();
            break;
        case 4:
            tEnemy3::ini();
            break;
        case 5:
            tEnemy4::ini(1, 1);
            break;
        case 6:
            tEnemy4::ini(1, -1);
            break;
        case 7:
            tEnemy5::ini(2.0f);
            break;
        case 8:
            tEnemy5::ini(-2.0f);
            break;
        case 9:
            tEnemy6::ini();
            break;
        case 10:
            tEnemy7::ini();
            break;
        default:
            break;
    }
}

void increaseDifficulty() {
    if (difficulty < 100.0f) {
        difficulty += 1.0f;
        newColor();
        tEventText::ini(250, 70, "LEVEL UP", 5, 5);
        PlaySound(soundLevelUp);
    }
}

}  // namespace trovik
