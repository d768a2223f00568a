// Effects and floating texts: sparks, discs and messages that live a few
// dozen frames, draw themselves in their own step and fade out. The ship's
// explosion is the one effect with a say in the game: when it has faded, the
// play screen hands over to the name entry or the score table.
//
// Every fade, growth and drift is a fixed float step per update, so the
// number of frames each one lives falls out of 32-bit float arithmetic; the
// steps below must stay float (float literals, float fields).
//
// Relies on: display (setDisplay), media (imageHitSpark, imageGameover), run
// state (listFX, listEventText), the screen state and checkScoreRank.
#include "effects.h"

#include "display.h"
#include "main.h"
#include "media.h"
#include "run.h"
#include "score_table.h"

namespace trovik {

namespace {

// A disc of the given diameter centred on (x, y). Half the diameter is taken
// in whole numbers, so an odd diameter would sit half a pixel off; ours are
// always even.
void drawDisc(float x, float y, std::int32_t diameter) {
    const float half = static_cast<float>(diameter / 2);
    DrawOval(x - half, y - half, static_cast<float>(diameter), static_cast<float>(diameter));
}

// Sparks and enemy discs are made alike: a position and a tint.
template <class Kind>
std::shared_ptr<Kind> addTinted(float mx, float my, std::int32_t r, std::int32_t g, std::int32_t b) {
    auto fx = std::make_shared<Kind>();
    fx->x = mx;
    fx->y = my;
    fx->red = r;
    fx->green = g;
    fx->blue = b;
    ListAddLast(listFX, fx);
    return fx;
}

}  // namespace

// ---------------------------------------------------------------------------
// Floating texts
// ---------------------------------------------------------------------------

std::shared_ptr<tEventText> tEventText::ini(std::int32_t mx, std::int32_t my, std::string t, float sx,
                                            float sy) {
    auto text = std::make_shared<tEventText>();
    text->x = mx;
    text->y = my;
    text->text = std::move(t);
    text->scaleX = sx;
    text->scaley = sy;
    ListAddLast(listEventText, text);
    return text;
}

void tEventText::update() {
    setDisplay(scaleX, scaley, 0, alpha);
    SetColor(0, 0, 0);
    DrawText(text, static_cast<float>(x), static_cast<float>(y));
    SetColor(255, 255, 255);

    alpha -= 0.03f;
    scaleX += 0.03f;
    scaley += 0.03f;
    y -= 2;
    if (alpha < 0.0f) ListRemove(listEventText, shared_from_this());
}

// ---------------------------------------------------------------------------
// Sparks
// ---------------------------------------------------------------------------

tHitSpark::tHitSpark() : image(imageHitSpark) {
    // Two draws, across then down: the order matters for replays.
    speedX = static_cast<float>(Rand(-10, 10));
    speedY = static_cast<float>(Rand(-10, 10));
}

std::shared_ptr<tHitSpark> tHitSpark::ini(float mx, float my, std::int32_t r, std::int32_t g,
                                          std::int32_t b) {
    return addTinted<tHitSpark>(mx, my, r, g, b);
}

void tHitSpark::update() {
    setDisplay(scaleX, scaleY, 0, alpha);
    // The spark picture is a single white texel: the tint is its colour.
    SetColor(red, green, blue);
    DrawImage(image, x, y, 0);
    SetColor(255, 255, 255);

    x += speedX;
    y += speedY;
    alpha -= 0.05f;
    scaleX += 1.0f;
    scaleY += 1.0f;
    if (alpha < 0.1f) ListRemove(listFX, shared_from_this());
}

// ---------------------------------------------------------------------------
// Enemy explosion
// ---------------------------------------------------------------------------

std::shared_ptr<tEnemyExplosion> tEnemyExplosion::ini(float mx, float my, std::int32_t r, std::int32_t g,
                                                      std::int32_t b) {
    return addTinted<tEnemyExplosion>(mx, my, r, g, b);
}

void tEnemyExplosion::update() {
    SetColor(red, green, blue);
    setDisplay(1, 1, 0, alpha);
    drawDisc(x, y, radius);
    SetColor(255, 255, 255);

    radius += 20;
    alpha -= 0.08f;
    if (alpha < 0.01f) ListRemove(listFX, shared_from_this());
}

// ---------------------------------------------------------------------------
// The ship's explosion
// ---------------------------------------------------------------------------

std::shared_ptr<tPlayerExplosion> tPlayerExplosion::ini(float mx, float my) {
    auto explosion = std::make_shared<tPlayerExplosion>();
    explosion->x = mx;
    explosion->y = my;
    ListAddLast(listFX, explosion);
    return explosion;
}

void tPlayerExplosion::update() {
    // The banner fades in as the disc fades out. Past the 25th step both
    // alphas leave 0..1; the drawing layer clamps them, and the disc keeps
    // growing unseen while the countdown to -5 runs on.
    setDisplay(1, 1, 0, 1.0f - alpha);
    DrawImage(imageGameover, 350, 175, 0);
    setDisplay(1, 1, 0, alpha);
    SetColor(255, 0, 0);
    drawDisc(x, y, radius);
    SetColor(255, 255, 255);

    radius += 20;
    alpha -= 0.04f;
    if (alpha < -5.0f) {
        // The rest of this frame still runs as a play frame; the next one
        // shows whatever checkScoreRank leaves in gameState.
        gameState = stateNameEntry;
        checkScoreRank();
        ListRemove(listFX, shared_from_this());
    }
}

}  // namespace trovik
