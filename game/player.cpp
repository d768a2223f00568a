// The ship and its shots.
//
// Features: the ship's step (fade-in, orbit, shake and spin after a hit,
// brake recovery, automatic fire, the orbit keys) and the shots' spiral with
// its combo-dependent reach.
//
// Relies on: the run state (run.h), setDisplay (display.h), the pictures
// (media.h) and the platform's drawing, keys, Rnd and lists.
#include "player.h"

#include "display.h"
#include "media.h"
#include "run.h"

namespace trovik {

// ---------------------------------------------------------------------------
// The ship
// ---------------------------------------------------------------------------

void tPlayer::update() {
    shotlength = combo * 10;

    if (playerAlpha < 1.0f) playerAlpha += 0.03f;
    setDisplay(1, 1, static_cast<std::int32_t>(rotation), playerAlpha);

    playerX = static_cast<float>(350.0 + cosDeg(playerPhi) * playerRadius);
    playerY = static_cast<float>(350.0 + sinDeg(playerPhi) * playerRadius);

    // The shake moves only the picture, never the ship's place on its orbit.
    if (playerHitX > 1.0f) {
        const double shakeY = Rnd(2.0f * playerHitY, 0);
        const double shakeX = Rnd(2.0f * playerHitX, 0);
        DrawImage(imagePlayer, static_cast<float>(playerX + shakeX - playerHitX),
                  static_cast<float>(playerY + shakeY - playerHitY), 0);
    } else {
        DrawImage(imagePlayer, playerX, playerY, 0);
    }

    rotation = rotation - (1.0f - playerRotation);

    playerPhi = playerPhi + playerSpeed * playerBrake;
    if (playerBrake < 1.0f) playerBrake += 0.01f;
    // Set to 1, not reduced by 360: a small jump the player never notices.
    if (playerPhi > 360.0f) playerPhi = 1;

    shotTimer += 1;
    if (shotTimer > shotTimeLimit) {
        shotTimer = 0;
        tBulletPlayer::ini(static_cast<std::int32_t>(playerPhi), static_cast<std::int32_t>(playerRadius));
    }

    // Six-pixel steps from 110: the Up test lets 296 step to 302.
    if (KeyDown(KEY_UP) && playerRadius < 300.0f) playerRadius += 6.0f;
    if (KeyDown(KEY_DOWN) && playerRadius > 110.0f) playerRadius -= 6.0f;

    playerRotation *= 0.9f;
    playerHitX *= 0.95f;
    playerHitY *= 0.95f;
}

// ---------------------------------------------------------------------------
// The ship's shot
// ---------------------------------------------------------------------------

tBulletPlayer::tBulletPlayer() : image(imageBulletPlayer) {}

std::shared_ptr<tBulletPlayer> tBulletPlayer::ini(std::int32_t p, std::int32_t r) {
    auto shot = std::make_shared<tBulletPlayer>();
    shot->phiOriginal = p;
    shot->phi = p;
    shot->radius = static_cast<float>(r);
    ListAddLast(listBulletPlayer, shot);
    return shot;
}

// The shot runs four times as fast as its reference angle, which keeps pace
// with the ship; once it has gained more than half a turn plus the combo's
// reach it fades out.
void tBulletPlayer::update() {
    setDisplay(1, 1, phi, alpha);
    x = static_cast<float>(350.0 + cosDeg(phi) * radius);
    y = static_cast<float>(350.0 + sinDeg(phi) * radius);

    // Whole degrees only: the fractions of each step are lost.
    phi = static_cast<std::int32_t>(static_cast<double>(phi) + 4.0 * static_cast<double>(playerSpeed));
    radius = radius + playerSpeed / 5.0f;
    phiOriginal =
        static_cast<std::int32_t>(static_cast<double>(phiOriginal) + static_cast<double>(playerSpeed));

    DrawImage(image, x, y, 0);

    if (phi - phiOriginal > shotlength + 180) alpha -= 0.05f;
    if (alpha < 0.01f || radius > 330.0f) ListRemove(listBulletPlayer, shared_from_this());
}

}  // namespace trovik
