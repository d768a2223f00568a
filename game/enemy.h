// The enemy base (fade-in, hits, kills, ship hits) and the enemy bullet base.
#pragma once

#include <cstdint>

#include "platform.h"

namespace trovik {

class tEnemy : public Object {
public:
    float x = 0, y = 0;
    float phi = 0, radius = 0;
    ImageRef image;
    float alpha = 0;
    std::int32_t energy = 0;
    std::int32_t speed = 0;
    float scale = 0;
    std::int32_t rotation;

    tEnemy();  // a random sprite angle, before the kind takes any random number

    virtual void update() = 0;
    virtual void grow();
    virtual void display();
    virtual void bulletCollision();
    virtual void playerCollision();
};

class tBulletEnemy : public Object {
public:
    float x = 0, y = 0;
    float speedX = 0, speedY = 0;
    ImageRef image;

    virtual void update() = 0;
    virtual void playerCollision();
};

}  // namespace trovik
