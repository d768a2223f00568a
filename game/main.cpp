// Start-up and frame loop.
//
// The start-up registers the built-in files, opens the window, shows the
// loading screen, loads every picture and sound, makes the score table and
// the ship, and starts the music. Then one pass of the loop is one frame:
// ease the backdrop colour and clear to it, run the current screen, present,
// collect, and stop when Escape is held or the window is asked to close.
// All game time is counted in frames; Flip paces them to 60 a second.
#include "main.h"

#include "display.h"
#include "effects.h"
#include "media.h"
#include "name_entry.h"
#include "platform.h"
#include "player.h"
#include "playfield.h"
#include "run.h"
#include "score_table.h"
#include "screens.h"

namespace trovik {

std::int32_t gameState = stateTitle;
std::shared_ptr<tPlayer> player;

void startUp() {
    registerEmbeddedFiles();  // their decoding starts at once
    showLoadingScreen();
    loadImages();
    loadSounds();
    finishStartUp();
}

void showLoadingScreen() {
    // A fresh program begins on the title with the logo upright.
    gameState = stateTitle;
    logoRotation = 0;

    AppTitle = "TROVIK";  // Graphics takes the caption from here
    SeedRnd(MilliSecs());
    Graphics(gx, gy, 0, 60, 0);
    SetBlend(ALPHABLEND);
    AutoMidHandle(1);

    // The loading screen stays up while the pictures and sounds decode.
    setDisplay(6, 6, 0, 0.3f);
    SetClsColor(255, 255, 255);
    SetColor(0, 0, 0);
    Cls();
    DrawText("LOADING...", 100, 300);
    SetColor(255, 255, 255);
    Flip(-1);
}

void finishStartUp() {
    createScoreLists();
    player = std::make_shared<tPlayer>();

    // The backdrop fades in from black toward grey behind the title.
    red = 0;
    green = 0;
    blue = 0;
    grey();

    // The music loops for as long as the program runs; nothing stops it.
    PlaySound(soundMusic);
}

void playFrame() {
    drawBackground();
    if (pause < 0) {
        // Space in play forgets every pending press and held key.
        if (KeyHit(KEY_SPACE)) FlushKeys();
        countTime();
        updateGameObjects();
        if (playerActive == 1) player->update();
        enemyTimer();
        checkGameOver();
        if (KeyHit(KEY_P)) pause = pause * -1;
    }
    drawForeGround();
    // The floating texts keep rising and fading while paused.
    listEventText->forEach<tEventText>([](const std::shared_ptr<tEventText>& text) { text->update(); });
    gameDisplay();
    // Only a later P press resumes: the pausing query above has used up its count.
    if (pause > 0) {
        if (KeyHit(KEY_P)) pause = pause * -1;
    }
}

bool runFrame() {
    colorChange();
    Cls();
    // gameState is read once: a screen that changes it finishes this frame
    // as itself, and the new screen runs from the next one.
    switch (gameState) {
        case stateTitle:
            title();
            break;
        case statePlay:
            playFrame();
            break;
        case stateNameEntry:
            enterYourName();
            break;
        case stateScoreTable:
            gameOverScreen();
            break;
        default:
            break;
    }
    Flip(-1);
    GCCollect();
    // Escape is read as held, so a tap between two frames is not seen; the
    // close request is only asked for when Escape is not held.
    if (KeyDown(KEY_ESCAPE)) return false;
    if (AppTerminate()) return false;
    return true;
}

int main() {
    startUp();
    while (runFrame()) {
    }
    return 0;
}

}  // namespace trovik
