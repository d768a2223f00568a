// The seven enemy kinds and the aimed enemy bullet.
//
// Features: each kind's placement, picture, energy and motion, its removal
// once it has left its area; kind 3's aimed shot and the shot's flight.
//
// Relies on: the enemy base (enemy.h), the run state (run.h), setDisplay and
// calcDistance (display.h), the pictures (media.h) and the platform's Rand,
// DrawImage and lists.
#include "enemy_kinds.h"

#include <cmath>

#include "display.h"
#include "media.h"
#include "run.h"

namespace trovik {

namespace {

// Motion, the shot counter and kind 7's arrival test wait for the fade-in.
bool fadedIn(const tEnemy& e) {
    return e.alpha > 0.9f;
}

// Kinds 1 to 5 live in polar coordinates about the field's centre.
void placePolar(tEnemy& e) {
    e.x = static_cast<float>(350.0 + cosDeg(e.phi) * e.radius);
    e.y = static_cast<float>(350.0 + sinDeg(e.phi) * e.radius);
}

bool outsideField(float x, float y) {
    return x < -20.0f || x > 720.0f || y < -20.0f || y > 720.0f;
}

// A point on the circle of radius 350 about the centre.
void placeOnRim(tEnemy& e, std::int32_t degrees) {
    e.x = static_cast<float>(350.0 + cosDeg(degrees) * 350.0);
    e.y = static_cast<float>(350.0 + sinDeg(degrees) * 350.0);
}

template <class T>
void finish(const std::shared_ptr<T>& e, const ImageRef& image, std::int32_t energy) {
    e->image = image;
    e->alpha = 0;
    e->energy = energy;
    ListAddLast(listEnemy, e);
}

// Kinds 1 and 5 differ only in their ring and picture.
template <class T>
std::shared_ptr<T> circling(std::int32_t innerRadius, std::int32_t outerRadius, float sp,
                            const ImageRef& image) {
    auto e = std::make_shared<T>();
    e->radius = static_cast<float>(Rand(innerRadius, outerRadius));
    e->phi = static_cast<float>(Rand(1, 360));
    e->speed = static_cast<std::int32_t>(sp);
    finish(e, image, 2);
    return e;
}

void circle(tEnemy& e) {
    placePolar(e);
    DrawImage(e.image, e.x, e.y, 0);
    if (fadedIn(e)) e.phi = e.phi + static_cast<float>(e.speed);
}

}  // namespace

// ---------------------------------------------------------------------------
// Kinds 1 and 5: circling the centre
// ---------------------------------------------------------------------------

std::shared_ptr<tEnemy1> tEnemy1::ini(float sp) {
    return circling<tEnemy1>(110, 300, sp, imageEnemy1);
}

void tEnemy1::update() {
    circle(*this);
}

std::shared_ptr<tEnemy5> tEnemy5::ini(float sp) {
    return circling<tEnemy5>(120, 280, sp, imageEnemy5);
}

void tEnemy5::update() {
    circle(*this);
}

// ---------------------------------------------------------------------------
// Kind 2: straight outward from the inner ring
// ---------------------------------------------------------------------------

// Half the field's diagonal plus a margin: beyond it the enemy is out of
// sight whatever its angle.
tEnemy2::tEnemy2()
    : diagonal(static_cast<std::int32_t>(std::sqrt(700.0 * 700.0 + 700.0 * 700.0) / 2.0 + 20.0)) {}

std::shared_ptr<tEnemy2> tEnemy2::ini() {
    auto e = std::make_shared<tEnemy2>();
    e->radius = 110;
    e->phi = static_cast<float>(Rand(1, 360));
    e->speed = 1;
    finish(e, imageEnemy2, 3);
    return e;
}

void tEnemy2::update() {
    placePolar(*this);
    DrawImage(image, x, y, 0);
    if (fadedIn(*this)) radius = radius + static_cast<float>(speed);
    if (radius > static_cast<float>(diagonal)) ListRemove(listEnemy, shared_from_this());
}

// ---------------------------------------------------------------------------
// Kind 3: the standing shooter
// ---------------------------------------------------------------------------

std::shared_ptr<tEnemy3> tEnemy3::ini() {
    auto e = std::make_shared<tEnemy3>();
    e->radius = static_cast<float>(Rand(175, 280));
    e->phi = static_cast<float>(Rand(1, 360));
    finish(e, imageEnemy3, 4);
    return e;
}

void tEnemy3::update() {
    placePolar(*this);
    DrawImage(image, x, y, 0);
    if (fadedIn(*this)) shotTimer += 1;
    if (shotTimer > 60) {
        // Aimed at where the ship was; a shooter sitting exactly on that
        // point has no course to fire along, and the shot is lost.
        const float d = calcDistance(playerX, x, playerY, y);
        if (d != 0.0f) tBulletEnemy3::ini(x, y, (playerX - x) / d * 3.0f, (playerY - y) / d * 3.0f);
        shotTimer = 0;
    }
}

// ---------------------------------------------------------------------------
// Kind 4: spiralling out of the centre
// ---------------------------------------------------------------------------

std::shared_ptr<tEnemy4> tEnemy4::ini(std::int32_t sp, std::int32_t sr) {
    auto e = std::make_shared<tEnemy4>();
    e->radius = 0;
    e->phi = static_cast<float>(Rand(0, 360));
    e->speedPhi = sp;
    e->speedRadius = sr;
    finish(e, imageEnemy4, 3);
    return e;
}

// A negative radial step puts the enemy on the far side of the centre.
void tEnemy4::update() {
    placePolar(*this);
    if (outsideField(x, y)) ListRemove(listEnemy, shared_from_this());
    DrawImage(image, x, y, 0);
    if (fadedIn(*this)) {
        phi = phi + static_cast<float>(speedPhi);
        radius = radius + static_cast<float>(speedRadius);
    }
}

// ---------------------------------------------------------------------------
// Kind 6: crossing the field in a straight line
// ---------------------------------------------------------------------------

// The target lies within 330 of the centre and the start 350 from it, so the
// course always has a length to divide by.
std::shared_ptr<tEnemy6> tEnemy6::ini() {
    auto e = std::make_shared<tEnemy6>();
    placeOnRim(*e, Rand(360, 1));
    const float tX = static_cast<float>(Rand(464, 1) + 116);
    const float tY = static_cast<float>(Rand(464, 1) + 116);
    const float d = calcDistance(tX, e->x, tY, e->y);
    e->speedX = (tX - e->x) / d;
    e->speedy = (tY - e->y) / d;
    finish(e, imageEnemy6, 4);
    return e;
}

void tEnemy6::update() {
    if (outsideField(x, y) || calcDistance(350, x, 350, y) < 30.0f) ListRemove(listEnemy, shared_from_this());
    DrawImage(image, x, y, 0);
    if (fadedIn(*this)) {
        x = x + speedX;
        y = y + speedy;
    }
}

// ---------------------------------------------------------------------------
// Kind 7: homing on the ship
// ---------------------------------------------------------------------------

std::shared_ptr<tEnemy7> tEnemy7::ini() {
    auto e = std::make_shared<tEnemy7>();
    placeOnRim(*e, Rand(360, 1));
    finish(e, imageEnemy7, 5);
    return e;
}

// Drawn where it stood before its step; it gives up once it nears the centre.
void tEnemy7::update() {
    DrawImage(image, x, y, 0);
    if (!fadedIn(*this)) return;
    dist = calcDistance(playerX, x, playerY, y);
    if (dist == 0.0f) {
        // Sitting exactly on the ship's last position it has nowhere to
        // head: it leaves without a score, and with its alpha gone it takes
        // no part in this step's hit tests.
        ListRemove(listEnemy, shared_from_this());
        alpha = 0;
        return;
    }
    speedX = (playerX - x) / dist;
    speedy = (playerY - y) / dist;
    x = x + speedX;
    y = y + speedy;
    if (calcDistance(350, x, 350, y) < 50.0f) ListRemove(listEnemy, shared_from_this());
}

// ---------------------------------------------------------------------------
// The aimed bullet
// ---------------------------------------------------------------------------

std::shared_ptr<tBulletEnemy3> tBulletEnemy3::ini(float mx, float my, float sx, float sy) {
    auto b = std::make_shared<tBulletEnemy3>();
    b->x = mx;
    b->y = my;
    b->speedX = sx;
    b->speedY = sy;
    b->image = imageBulletEnemy3;
    ListAddLast(listBulletEnemy, b);
    return b;
}

// It flies straight on and dies at the edge of the field or near the centre;
// it is drawn, and tests the ship, once more in its last step.
void tBulletEnemy3::update() {
    x = x + speedX;
    y = y + speedY;
    if (x < 0.0f || x > 700.0f || y < 0.0f || y > 700.0f || calcDistance(350, x, 350, y) < 100.0f)
        ListRemove(listBulletEnemy, shared_from_this());
    setDisplay(1, 1, 0, 1);
    DrawImage(image, x, y, 0);
}

}  // namespace trovik
