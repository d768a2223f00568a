// Effects and floating texts: short-lived objects that only show something,
// and the ship's explosion, which ends the play screen.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform.h"

namespace trovik {

// A message that rises, grows and fades.
class tEventText : public Object {
public:
    std::string text;
    float alpha = 1;
    float scaleX = 0;
    float scaley = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;

    static std::shared_ptr<tEventText> ini(std::int32_t mx, std::int32_t my, std::string t, float sx, float sy);
    virtual void update();
};

class tFX : public Object {
public:
    virtual void update() = 0;
};

class tHitSpark : public tFX {
public:
    float x = 0, y = 0;
    ImageRef image;
    float alpha = 1;
    float speedX, speedY;  // whole numbers from -10 to 10, drawn at construction
    float scaleX = 1, scaleY = 1;
    std::int32_t red = 0, green = 0, blue = 0;

    tHitSpark();
    static std::shared_ptr<tHitSpark> ini(float mx, float my, std::int32_t r, std::int32_t g, std::int32_t b);
    void update() override;
};

// An expanding, fading disc.
class tEnemyExplosion : public tFX {
public:
    float x = 0, y = 0;
    float alpha = 1;
    std::int32_t radius = 10;  // the drawn diameter
    std::int32_t red = 0, green = 0, blue = 0;

    static std::shared_ptr<tEnemyExplosion> ini(float mx, float my, std::int32_t r, std::int32_t g,
                                                std::int32_t b);
    void update() override;
};

// The ship's red disc with the game-over banner fading in.
class tPlayerExplosion : public tFX {
public:
    float x = 0, y = 0;
    float alpha = 1;
    std::int32_t radius = 30;

    static std::shared_ptr<tPlayerExplosion> ini(float mx, float my);
    void update() override;
};

}  // namespace trovik
