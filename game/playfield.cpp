// The play screen's own layers: the backdrop with the dark disc of the ship's
// orbit, the foreground over every play object, and the on-screen display of
// combo, score and clock, drawn last.
//
// Relies on: display (setDisplay), media (imageBackground, imageForeGround),
// run state (playerRadius, combo, score, time).
#include "playfield.h"

#include <string>

#include "display.h"
#include "media.h"
#include "run.h"

namespace trovik {

void drawBackground() {
    setDisplay(1, 1, 0, 1);
    DrawImage(imageBackground, 350, 350);

    // Darkens the backdrop inside the orbit. The radius is the one the frame
    // started with: the ship's step changes it later.
    setDisplay(1, 1, 0, 0.2f);
    SetColor(0, 0, 0);
    DrawOval(350.0f - playerRadius, 350.0f - playerRadius, 2.0f * playerRadius, 2.0f * playerRadius);

    setDisplay(1, 1, 0, 0.5f);
    SetColor(255, 255, 255);
}

void drawForeGround() {
    setDisplay(1, 1, 0, 1);
    DrawImage(imageForeGround, 350, 350);
}

void gameDisplay() {
    const std::string comboText = std::to_string(combo);
    const std::string scoreText = std::to_string(score);
    const std::string timeText = std::to_string(time);

    // A black shadow first, then the text 2 pixels right and down over it.
    // The positions are fixed: a long score simply runs further right.
    SetColor(0, 0, 0);
    setDisplay(2, 2, 0, 0.7f);
    DrawText("COMBO ", 289, 300);
    DrawText(comboText, 380, 300);
    DrawText(scoreText, 289, 330);
    setDisplay(5, 5, 0, 0.7f);
    DrawText(timeText, 289, 350);

    SetColor(255, 255, 255);
    setDisplay(2, 2, 0, 0.7f);
    DrawText("COMBO ", 291, 302);
    DrawText(comboText, 382, 302);
    DrawText(scoreText, 291, 332);
    setDisplay(5, 5, 0, 0.7f);
    if (time < 11) SetColor(255, 0, 0);  // the last ten seconds in red
    DrawText(timeText, 291, 352);

    SetColor(255, 255, 255);
}

}  // namespace trovik
