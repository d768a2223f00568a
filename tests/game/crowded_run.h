// A run crowded as a long one gets, made with the game's own routines from a
// fixed seed: what the busy-frame benchmarks time (bench/bench_game.cpp) and
// what the test of frames painted on several threads compares
// (test_frames_on_threads.cpp), so that the test covers the frames the
// benchmark times.
#pragma once

#include <cstdint>

#include "effects.h"
#include "items.h"
#include "platform.h"
#include "run.h"

namespace trovik_test {

// Called in the run's first play frame, once the ship is placed: from then
// on an enemy comes every frame.
inline void crowdTheRun() {
    SeedRnd(1234);
    // Time items dropped on the ship: it takes them in the next frame, and
    // the clock then outlasts the window however often the ship is rammed
    // (each ram costs 30 seconds).
    for (int i = 0; i < 60; ++i) trovik::tExtraEnergy::ini(trovik::playerX, trovik::playerY);
    // Level 40: the spawn period is down to nothing.
    while (trovik::difficulty < 40.0f) trovik::increaseDifficulty();
    // Every variant is equally likely from level 10 on.
    for (int i = 0; i < 60; ++i) trovik::addEnemy();
    for (int i = 0; i < 40; ++i) {
        const float x = static_cast<float>(Rand(100, 600)), y = static_cast<float>(Rand(100, 600));
        trovik::tHitSpark::ini(x, y, Rand(0, 255), Rand(0, 255), Rand(0, 255));
        if (i % 4 == 0) trovik::tEnemyExplosion::ini(x, y, 255, 255, 255);
        if (i % 5 == 0)
            trovik::tEventText::ini(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), "+1", 1, 1);
        if (i % 8 == 0) trovik::addExtra(x, y);
    }
}

}  // namespace trovik_test
