// The table of pictures and sounds: one global per file built into the
// program, set once at start-up and shared by everything that draws or plays.
#pragma once

#include "platform.h"

namespace trovik {

extern ImageRef imageBulletPlayer, imagePlayer, imageEnemy1, imageEnemy2, imageEnemy3, imageBulletEnemy3,
    imageEnemy4, imageEnemy5, imageEnemy6, imageEnemy7, imageHitSpark, imageExtraTime, imageExtraEnergy,
    imageBackground, imageForeGround, imageTitle, imageTitleLogo, imageBackgroundScore,
    imageBackgroundScoreEntry, imageGameover;

extern SoundRef soundMusic, soundItemTime, soundItemEnergy, soundEnemyHit, soundEnemyExplode, soundLevelUp,
    soundTimeWarning, soundPlayerHit, soundPlayerExplode;

// Registers the 29 built-in files under their paths, pictures then sounds.
void registerEmbeddedFiles();
// Loads the 20 pictures, then the 9 sounds, in table order.
void loadImages();
void loadSounds();

}  // namespace trovik
