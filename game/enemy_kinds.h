// The seven enemy kinds and the aimed enemy bullet.
#pragma once

#include <cstdint>
#include <memory>

#include "enemy.h"

namespace trovik {

class tEnemy1 : public tEnemy {  // circles the centre
public:
    static std::shared_ptr<tEnemy1> ini(float sp);
    void update() override;
};

class tEnemy2 : public tEnemy {  // flies straight outward from the inner ring
public:
    std::int32_t diagonal;
    tEnemy2();
    static std::shared_ptr<tEnemy2> ini();
    void update() override;
};

class tEnemy3 : public tEnemy {  // stands and fires aimed shots
public:
    std::int32_t shotTimer = 0;
    static std::shared_ptr<tEnemy3> ini();
    void update() override;
};

class tEnemy4 : public tEnemy {  // spirals out of the centre
public:
    std::int32_t speedPhi = 0;
    std::int32_t speedRadius = 0;
    static std::shared_ptr<tEnemy4> ini(std::int32_t sp, std::int32_t sr);
    void update() override;
};

class tEnemy5 : public tEnemy {  // circles the centre, faster
public:
    static std::shared_ptr<tEnemy5> ini(float sp);
    void update() override;
};

class tEnemy6 : public tEnemy {  // crosses the field in a straight line
public:
    float speedX = 0;
    float speedy = 0;
    static std::shared_ptr<tEnemy6> ini();
    void update() override;
};

class tEnemy7 : public tEnemy {  // homes on the ship
public:
    float speedX = 0;
    float speedy = 0;
    float dist = 0;
    static std::shared_ptr<tEnemy7> ini();
    void update() override;
};

class tBulletEnemy3 : public tBulletEnemy {  // the shooter's aimed shot
public:
    static std::shared_ptr<tBulletEnemy3> ini(float mx, float my, float sx, float sy);
    void update() override;
};

}  // namespace trovik
