// Drawing state, backdrop colour and distance: the small shared pieces that
// every drawing routine and several moving objects rest on.
//
// Drawing state convention: scale, rotation and alpha are never put back;
// each routine that draws sets all three through setDisplay first. White is
// the colour in force between routines: a routine that draws in another
// colour sets it just before and sets white again before it returns.
#pragma once

#include <cstdint>

namespace trovik {

// The backdrop colour (0..255 per channel), eased toward its target every
// frame. The targets are always whole numbers.
extern float red, green, blue;
extern float tred, tgreen, tblue;

// Scale, rotation (whole degrees) and alpha for what is drawn and tested next.
void setDisplay(float sx, float sy, std::int32_t r, float a);

// Distance between (targetX, targetY) and (x, y): note both x values first.
float calcDistance(float targetX, float x, float targetY, float y);

// Sine and cosine of an angle in degrees, in double precision: all of the
// game's polar motion goes through these.
double sinDeg(double degrees);
double cosDeg(double degrees);

// One easing step of the backdrop colour; it becomes the clear colour.
void colorChange();
// Target grey (155, 155, 155).
void grey();
// A random target whose channels add up to 255 (two draws).
void newColor();

}  // namespace trovik
