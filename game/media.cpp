// The table of pictures and sounds built into the program.
//
// One global per file. The order of the two tables is the order in which the
// files are registered and loaded. Relies on the platform's registry of
// built-in files and its picture and sound loaders.
#include "media.h"

#include <string>

namespace trovik {

ImageRef imageBulletPlayer, imagePlayer, imageEnemy1, imageEnemy2, imageEnemy3, imageBulletEnemy3,
    imageEnemy4, imageEnemy5, imageEnemy6, imageEnemy7, imageHitSpark, imageExtraTime, imageExtraEnergy,
    imageBackground, imageForeGround, imageTitle, imageTitleLogo, imageBackgroundScore,
    imageBackgroundScoreEntry, imageGameover;

SoundRef soundMusic, soundItemTime, soundItemEnergy, soundEnemyHit, soundEnemyExplode, soundLevelUp,
    soundTimeWarning, soundPlayerHit, soundPlayerExplode;

namespace {

struct PictureFile {
    const char* path;
    ImageRef* global;
};

struct SoundFile {
    const char* path;
    SoundRef* global;
    int flags;
};

const PictureFile kPictures[] = {
    {"assets/images/bullet/bulletPlayer.png", &imageBulletPlayer},
    {"assets/images/other/player2.png", &imagePlayer},
    {"assets/images/enemy/enemy1.png", &imageEnemy1},
    {"assets/images/enemy/enemy2.png", &imageEnemy2},
    {"assets/images/enemy/enemy3.png", &imageEnemy3},
    {"assets/images/bullet/bulletEnemy3.png", &imageBulletEnemy3},
    {"assets/images/enemy/enemy4.png", &imageEnemy4},
    {"assets/images/enemy/enemy5.png", &imageEnemy5},
    {"assets/images/enemy/enemy6.png", &imageEnemy6},
    {"assets/images/enemy/enemy7.png", &imageEnemy7},
    {"assets/images/other/hitSpark.png", &imageHitSpark},
    {"assets/images/other/extraTime.png", &imageExtraTime},
    {"assets/images/other/extraEnergy.png", &imageExtraEnergy},
    {"assets/images/other/background.png", &imageBackground},
    {"assets/images/other/foreground.png", &imageForeGround},
    {"assets/images/other/title.png", &imageTitle},
    {"assets/images/other/titleLogo.png", &imageTitleLogo},
    {"assets/images/other/background_score.png", &imageBackgroundScore},
    {"assets/images/other/background_scoreEntry.png", &imageBackgroundScoreEntry},
    {"assets/images/other/gameover.png", &imageGameover},
};

// The item sounds' names and files cross over: the +3-second item plays
// itemScore.wav, the +30-second item itemTime.wav.
const SoundFile kSounds[] = {
    {"assets/sounds/trovik.OGG", &soundMusic, SOUND_LOOP},
    {"assets/sounds/itemScore.wav", &soundItemTime, 0},
    {"assets/sounds/itemTime.wav", &soundItemEnergy, 0},
    {"assets/sounds/enemyHit.wav", &soundEnemyHit, 0},
    {"assets/sounds/enemyExplode.wav", &soundEnemyExplode, 0},
    {"assets/sounds/levelUp.wav", &soundLevelUp, 0},
    {"assets/sounds/timeWarning.wav", &soundTimeWarning, 0},
    {"assets/sounds/playerHit.wav", &soundPlayerHit, 0},
    {"assets/sounds/playerExplode.wav", &soundPlayerExplode, 0},
};

std::string locator(const char* path) {
    return std::string(kIncbinPrefix) + path;
}

}  // namespace

void registerEmbeddedFiles() {
    for (const PictureFile& file : kPictures) Incbin(file.path);
    for (const SoundFile& file : kSounds) Incbin(file.path);
}

void loadImages() {
    for (const PictureFile& file : kPictures) *file.global = LoadImage(locator(file.path), -1);
}

void loadSounds() {
    for (const SoundFile& file : kSounds) *file.global = LoadSound(locator(file.path), file.flags);
}

}  // namespace trovik
