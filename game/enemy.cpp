// The enemy base and the enemy bullet base.
//
// Features: every enemy's fade and scale-in with its spin, the drawing state
// its kind draws and is tested with, the hits by the ship's shots with the
// kill chain, the ram on the ship with its penalty chain; the enemy bullet's
// hit on the ship.
//
// Relies on: the run state and kill rules (run.h), the effects' creators
// (effects.h), the pictures and sounds (media.h), setDisplay (display.h) and
// the platform's ImagesCollide, PlaySound and lists.
#include "enemy.h"

#include "display.h"
#include "effects.h"
#include "media.h"
#include "player.h"
#include "run.h"

namespace trovik {

namespace {

void blackSparks(float x, float y, int count) {
    for (int i = 0; i < count; ++i) tHitSpark::ini(x, y, 0, 0, 0);
}

// The pixel test against the ship where its last step left it, under the
// drawing state in force.
bool touchesShip(const ImageRef& image, float x, float y) {
    return ImagesCollide(image, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), 0, imagePlayer,
                         static_cast<std::int32_t>(playerX), static_cast<std::int32_t>(playerY), 0);
}

// The hit ship spins and shakes; its own step lets both die away.
void shakeShip() {
    playerRotation = 1000;
    playerHitX = 10;
    playerHitY = 10;
}

// The hit ship loses its combo and its pace and must fade in again before
// anything can hit it once more.
void stunShip() {
    playerSpeed = 1;
    playerAlpha = 0;
    playerBrake = 0;
    combo = 0;
    comboMultiplier = 0;
}

// What an enemy or a bullet says where it is: at its whole-pixel position,
// three times the font's size.
void floatingText(float x, float y, const char* text) {
    tEventText::ini(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), text, 3, 3);
}

// Every hit on the ship costs thirty seconds, never taking the clock below 0.
void loseThirtySeconds() {
    if (time > 0) time -= 30;
    if (time < 0) time = 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// tEnemy
// ---------------------------------------------------------------------------

tEnemy::tEnemy() : rotation(Rand(0, 359)) {}

void tEnemy::grow() {
    if (alpha < 1.0f) {
        alpha += 0.01f;
        scale += 0.01f;
    }
    rotation += 2;
}

// Stays in force through the kind's drawing and both hit tests of the step.
void tEnemy::display() {
    setDisplay(scale, scale, rotation, alpha);
}

// A kill does not end the walk: every further shot that overlaps the enemy in
// the same step is a further hit and pays out the whole kill chain again.
void tEnemy::bulletCollision() {
    if (!(alpha > 0.9f)) return;
    listBulletPlayer->forEach<tBulletPlayer>([this](const std::shared_ptr<tBulletPlayer>& shot) {
        if (!ImagesCollide(image, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), 0, shot->image,
                           static_cast<std::int32_t>(shot->x), static_cast<std::int32_t>(shot->y), 0))
            return;

        ListRemove(listBulletPlayer, shot);
        PlaySound(soundEnemyHit);
        energy -= 1;
        blackSparks(x, y, 5);
        if (energy >= 1) return;

        ListRemove(listEnemy, shared_from_this());
        PlaySound(soundEnemyExplode);
        if (playerSpeed < 5.0f) {
            playerSpeed += 0.04f;
            floatingText(x, y, "SPEED UP!");
        } else {
            floatingText(x, y, "MAX SPEED!");
        }
        enemyShot();
        addExtra(x, y);
        // The bonus is paid before the combo rises: the first kill scores 100.
        score += static_cast<std::int32_t>(100 + comboMultiplier);
        if (combo < 99) {
            combo += 1;
            comboMultiplier += 20;
        }
        tEnemyExplosion::ini(x, y, 255, 255, 255);
        blackSparks(x, y, 22);
        checkEnemy();
    });
}

// Ramming the ship gives nothing for the enemy, but it is the one way a
// combo makes it into the score table.
void tEnemy::playerCollision() {
    if (!(alpha > 0.9f)) return;
    if (!(playerAlpha > 0.9f)) return;
    if (!touchesShip(image, x, y)) return;
    if (playerActive != 1) return;

    PlaySound(soundPlayerHit);
    PlaySound(soundEnemyExplode);
    PlaySound(soundLevelUp);
    shakeShip();
    blackSparks(x, y, 17);
    ListRemove(listEnemy, shared_from_this());
    floatingText(x, y, "OH NO!");
    if (static_cast<std::int64_t>(combo) > maxCombo) maxCombo = combo;
    stunShip();
    tEnemyExplosion::ini(x, y, 255, 255, 255);
    tEnemyExplosion::ini(playerX, playerY, 0, 0, 0);
    loseThirtySeconds();
}

// ---------------------------------------------------------------------------
// tBulletEnemy
// ---------------------------------------------------------------------------

// Like a ram, but the combo it ends is not recorded, and the sparks come
// after the discs.
void tBulletEnemy::playerCollision() {
    if (!(playerAlpha > 0.9f)) return;
    if (!touchesShip(image, x, y)) return;
    if (playerActive != 1) return;

    PlaySound(soundPlayerHit);
    PlaySound(soundEnemyExplode);
    PlaySound(soundLevelUp);
    floatingText(x, y, "OH NO!");
    shakeShip();
    stunShip();
    loseThirtySeconds();
    ListRemove(listBulletEnemy, shared_from_this());
    tEnemyExplosion::ini(x, y, 255, 255, 255);
    tEnemyExplosion::ini(playerX, playerY, 0, 0, 0);
    blackSparks(x, y, 17);
}

}  // namespace trovik
