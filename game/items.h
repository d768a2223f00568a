// Time items: dropped at every kill, drifting until the ship touches them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform.h"

namespace trovik {

class tExtra : public Object {
public:
    float x = 0, y = 0;
    ImageRef image;
    std::int32_t rotation = 0;
    std::int32_t phi;
    float speedX, speedY;

    tExtra();  // a random drift direction

    virtual void update() = 0;
    virtual void move();

protected:
    // The draw and the pick-up test that both kinds share, with the kind's
    // own seconds, text and sound.
    void drawAndPickUp(std::int32_t seconds, const std::string& text, const SoundRef& sound);
};

class tExtraTime : public tExtra {  // +3 seconds
public:
    static std::shared_ptr<tExtraTime> ini(float mx, float my);
    void update() override;
};

class tExtraEnergy : public tExtra {  // +30 seconds, one drop in a hundred
public:
    static std::shared_ptr<tExtraEnergy> ini(float mx, float my);
    void update() override;
};

}  // namespace trovik
