// The game's pictures, shared between the files that paint them.
//
// Features: the palette and the frame in which a sprite is laid out, so the
// same painter can draw a sprite into its own 50 x 50 picture and, larger or
// turned, into the title; the painters of the sprites; writing a canvas as a
// PNG file.
//
// Dependencies: raster_paint.h, raster_font.h, libpng (in pictures.cpp).
#pragma once

#include <string>

#include "raster_font.h"
#include "raster_paint.h"

namespace pictures {

using namespace raster;

// ---------------------------------------------------------------------------
// Types
// ---------------------------------------------------------------------------

// Where a sprite is laid out: its centre, its size relative to its own
// picture and its turn. Sprites are designed in pixels of their own picture,
// about their centre.
struct Frame {
    Vec centre{25.0, 25.0};
    double scale = 1.0;
    double turnDeg = 0.0;

    Vec p(double u, double v) const {
        const double a = turnDeg * kPi / 180.0;
        const double c = std::cos(a);
        const double s = std::sin(a);
        return {centre.x + (u * c - v * s) * scale, centre.y + (u * s + v * c) * scale};
    }
    Vec p(Vec uv) const { return p(uv.x, uv.y); }
    double l(double d) const { return d * scale; }
};

// ---------------------------------------------------------------------------
// Palette: one ink, one light, a signal colour per kind of thing
// ---------------------------------------------------------------------------

// The play field is the backdrop colour under a pale glass, so it is never
// darker than a middle tone nor as bright or as saturated as a signal colour:
// every sprite is drawn in black ink round signal colours that lie beyond it
// (brighter and purer, as the lime, cyan, yellow, orange, magenta and purple
// below) or in shades darker than it (the turret's hull, the star's body).
inline const Colour kInk = hex(0x0d1020);
inline const Colour kWhite = hex(0xffffff);
inline const Colour kShipHull = hex(0xb8fbff);
inline const Colour kShipGlow = hex(0x7fe9ff);
inline const Colour kCyan = hex(0x36d6ff);
inline const Colour kGold = hex(0xffc83d);
inline const Colour kLime = hex(0xb4ff1e);
inline const Colour kSky = hex(0x30eaff);
inline const Colour kNavy = hex(0x141838);
inline const Colour kEmber = hex(0xff5a00);
inline const Colour kMaroon = hex(0x3c0a12);
inline const Colour kMagenta = hex(0xff2ad4);
inline const Colour kYellow = hex(0xffe81e);
inline const Colour kOrange = hex(0xff8a1e);
inline const Colour kPurple = hex(0xa81eff);

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// The sprites, each into its frame (pictures_sprites.cpp).
void paintShip(Canvas& cv, const Frame& f);
void paintEnemy(Canvas& cv, const Frame& f, int kind);  // kind 1..7
// The colour a kind is known by, for lighting it from behind on a dark sky.
Colour enemyColour(int kind);
void paintBulletPlayer(Canvas& cv, const Frame& f);
void paintBulletEnemy(Canvas& cv, const Frame& f);
void paintExtraTime(Canvas& cv, const Frame& f);
void paintExtraEnergy(Canvas& cv, const Frame& f);

// The screens (pictures_screens.cpp).
Canvas paintBackground();
Canvas paintForeground();
Canvas paintTitle();
Canvas paintTitleLogo();
Canvas paintScoreTable();
Canvas paintScoreEntry();
Canvas paintGameOver();

}  // namespace pictures
