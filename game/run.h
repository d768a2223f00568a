// Run state and run rules: the globals every play object reads and writes,
// the run start, the clock, the spawning, the levels, the time-out and the
// fixed per-frame walk over the object lists.
#pragma once

#include <cstdint>

#include "platform.h"

namespace trovik {

// The run state. Reset when a run starts, not when it ends.
extern std::int32_t playerActive;
extern float playerX, playerY;
extern float playerAlpha;
extern float playerPhi;
extern float playerRadius;
extern float playerSpeed;
extern float playerHitX, playerHitY;
extern float playerBrake;
extern float playerRotation;
extern std::int32_t combo;
extern std::int32_t comboMultiplier;
extern std::int64_t maxCombo;
extern std::int32_t shotlength;
extern std::int64_t score;
extern std::int32_t time;
extern std::int32_t timerFrame;
extern std::int32_t frame;
extern float difficulty;
extern std::int32_t shotEnemies;
extern std::int32_t pause;  // -1 running, +1 paused

// The six object lists; each run start replaces them with empty ones. None
// exists before the first run.
extern ListRef listEnemy, listBulletPlayer, listBulletEnemy, listFX, listExtra, listEventText;

// A new run: run state, empty lists, the score table read from its file.
void iniVars();

// Called by the play frame in every running frame, in this order (the ship's
// step between updateGameObjects and enemyTimer).
void countTime();
void updateGameObjects();
void enemyTimer();
void checkGameOver();

// The kill chain's rules.
void enemyShot();
void addExtra(float mx, float my);
void checkEnemy();
void addEnemy();
void increaseDifficulty();

}  // namespace trovik
