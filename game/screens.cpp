// The title and score-table screens.
//
// The title shows its picture with a faint logo turning over it; Space starts
// a run. The score table shows the ten best runs between two faint logos
// turning in opposite directions, the row just entered in gold; Space goes
// back to the title. Relies on the run start, the backdrop colour routines,
// the score table and the platform's drawing and key queries.
#include "screens.h"

#include <cstdint>
#include <string>

#include "display.h"
#include "main.h"
#include "media.h"
#include "platform.h"
#include "run.h"
#include "score_table.h"

namespace trovik {

float logoRotation = 0;

namespace {

// Half a degree per frame; wrapping to 0.5 rather than 0 keeps a lap at
// exactly 720 frames.
void stepLogoRotation() {
    logoRotation = logoRotation + 0.5f;
    if (logoRotation > 360) logoRotation = 0.5f;
}

}  // namespace

void title() {
    setDisplay(1, 1, 0, 1);
    DrawImage(imageTitle, 350, 350);
    rotateLogo();
    if (KeyHit(KEY_SPACE)) {
        iniVars();
        newColor();
        gameState = statePlay;
    }
}

void rotateLogo() {
    // Stepped before drawing: the first title frame shows 0.5, drawn as 0.
    stepLogoRotation();
    setDisplay(1, 1, static_cast<std::int32_t>(logoRotation), 0.3f);
    DrawImage(imageTitleLogo, 350, 235);
}

void gameOverScreen() {
    setDisplay(1, 1, 0, 1);
    DrawImage(imageBackground, 350, 350);
    DrawImage(imageForeGround, 350, 350);
    displayHighscores();
    if (KeyHit(KEY_SPACE)) {
        gameState = stateTitle;
        grey();
    }
}

void displayHighscores() {
    setDisplay(1, 1, 0, 1);
    DrawImage(imageBackgroundScore, 350, 350);
    setDisplay(1, 1, 0, 1);

    DrawText("PL.", 240, 260);
    DrawText("NAME", 280, 260);
    DrawText("SCORE", 330, 260);
    DrawText("COMBO", 410, 260);
    DrawLine(240, 280, 450, 280, 1);

    for (int i = 0; i < kScoreEntries; ++i) {
        const float y = static_cast<float>(290 + 20 * i);
        if (i == rank) SetColor(255, 220, 50);  // the run just entered
        DrawText(std::to_string(i + 1) + ".  ", 240, y);
        DrawText(scoreListName[i], 280, y);
        DrawText(std::to_string(scoreListScore[i]), 330, y);
        DrawText(std::to_string(scoreListCombo[i]), 410, y);
        SetColor(255, 255, 255);
    }

    // The left logo turns in whole degrees, the right one back the other way
    // in half degrees.
    setDisplay(0.5f, 0.5f, static_cast<std::int32_t>(logoRotation), 0.1f);
    DrawImage(imageTitleLogo, 140, 350);
    SetRotation(-logoRotation);
    DrawImage(imageTitleLogo, 560, 350);

    // Unlike the title, the angle steps after drawing.
    stepLogoRotation();
}

}  // namespace trovik
