// The ship and its shots.
#pragma once

#include <cstdint>
#include <memory>

#include "platform.h"

namespace trovik {

// The ship: only its shot timer and sprite angle are its own; the rest of its
// state is run-state globals.
class tPlayer : public Object {
public:
    std::int32_t shotTimer = 0;
    std::int32_t shotTimeLimit = 5;
    float rotation = 0;

    virtual void update();
};

// A shot, spiralling ahead of the ship about the centre.
class tBulletPlayer : public Object {
public:
    std::int32_t phiOriginal = 0;
    std::int32_t phi = 0;
    float radius = 0;
    float x = 0, y = 0;
    float alpha = 1;
    ImageRef image;

    tBulletPlayer();
    static std::shared_ptr<tBulletPlayer> ini(std::int32_t p, std::int32_t r);
    virtual void update();
};

}  // namespace trovik
