// Time items: dropped at every kill, they drift and spin until they leave the
// field, come close to the centre, or the ship touches them, which adds time
// to the run clock.
//
// The pick-up test runs under the drawing state the item's own draw set, so
// the ship's picture is tested turned by the item's angle, not its own.
//
// Relies on: display (setDisplay, calcDistance), media (pictures, sounds),
// run state (listExtra, time, playerActive, playerX/Y), effects (sparks and
// floating texts).
#include "items.h"

#include "display.h"
#include "effects.h"
#include "main.h"
#include "media.h"
#include "run.h"

namespace trovik {

namespace {

// Items are never nearer the centre than this: the foreground covers it.
constexpr float kCentreClearance = 70.0f;

// Both kinds drop the same way; the drift direction is drawn first, at
// construction, then the starting spin.
template <class Kind>
std::shared_ptr<Kind> dropItem(float mx, float my, const ImageRef& image) {
    auto item = std::make_shared<Kind>();
    item->x = mx;
    item->y = my;
    item->image = image;
    item->rotation = Rand(1, 360);
    ListAddLast(listExtra, item);
    return item;
}

}  // namespace

tExtra::tExtra() {
    // One of 360 whole-degree directions, slow and fixed for the item's life.
    phi = Rand(1, 360);
    speedX = static_cast<float>(0.5 * cosDeg(phi));
    speedY = static_cast<float>(0.5 * sinDeg(phi));
}

void tExtra::move() {
    x += speedX;
    y += speedY;
    // Strict bounds: an item exactly on the border or on the clearance circle
    // stays.
    if (x < 0.0f || x > static_cast<float>(gx) || y < 0.0f || y > static_cast<float>(gy) ||
        calcDistance(350, x, 350, y) < kCentreClearance)
        ListRemove(listExtra, shared_from_this());
}

void tExtra::drawAndPickUp(std::int32_t seconds, const std::string& text, const SoundRef& sound) {
    setDisplay(1, 1, rotation, 1);
    DrawImage(image, x, y, 0);
    rotation += 1;

    // The item may already have been taken out by this frame's move; it can
    // still be collected, and removing it again does nothing.
    if (!ImagesCollide(image, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), 0, imagePlayer,
                       static_cast<std::int32_t>(playerX), static_cast<std::int32_t>(playerY), 0))
        return;
    // Once the clock has run out the ship is gone, whatever it left behind.
    if (playerActive != 1) return;

    ListRemove(listExtra, shared_from_this());
    for (int i = 0; i < 5; ++i) tHitSpark::ini(x, y, 255, 255, 255);
    time += seconds;
    tEventText::ini(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), text, 3, 3);
    PlaySound(sound);
}

std::shared_ptr<tExtraTime> tExtraTime::ini(float mx, float my) {
    return dropItem<tExtraTime>(mx, my, imageExtraTime);
}

void tExtraTime::update() {
    drawAndPickUp(3, "+3 SEC.", soundItemTime);
}

std::shared_ptr<tExtraEnergy> tExtraEnergy::ini(float mx, float my) {
    return dropItem<tExtraEnergy>(mx, my, imageExtraEnergy);
}

void tExtraEnergy::update() {
    drawAndPickUp(30, "+30 SEC.", soundItemEnergy);
}

}  // namespace trovik
