// The title and score-table screens.
#pragma once

namespace trovik {

// The logos' angle in degrees; 0 at program start and at every run start.
extern float logoRotation;

void title();
void rotateLogo();
void gameOverScreen();
void displayHighscores();

}  // namespace trovik
