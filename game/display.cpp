// Drawing state, backdrop colour and distance.
//
// setDisplay is the one way the game sets scale, rotation and alpha; the
// backdrop colour eases a twentieth of the way to its target every frame and
// is what each frame is cleared with. Relies on the platform's drawing state
// and its random generator.
#include "display.h"

#include <cmath>
#include <numbers>

#include "platform.h"

namespace trovik {

float red = 0, green = 0, blue = 0;
float tred = 0, tgreen = 0, tblue = 0;

void setDisplay(float sx, float sy, std::int32_t r, float a) {
    SetScale(sx, sy);
    SetRotation(static_cast<float>(r));
    SetAlpha(a);
}

float calcDistance(float targetX, float x, float targetY, float y) {
    const double dx = static_cast<double>(targetX) - static_cast<double>(x);
    const double dy = static_cast<double>(targetY) - static_cast<double>(y);
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

double sinDeg(double degrees) {
    return std::sin(degrees * (std::numbers::pi / 180.0));
}
double cosDeg(double degrees) {
    return std::cos(degrees * (std::numbers::pi / 180.0));
}

void colorChange() {
    // No snapping: in 32-bit floats a rising channel stalls just below its
    // target, so grey shows as 154 for good.
    red = red + (tred - red) / 20.0f;
    green = green + (tgreen - green) / 20.0f;
    blue = blue + (tblue - blue) / 20.0f;
    SetClsColor(static_cast<int>(red), static_cast<int>(green), static_cast<int>(blue));
}

void grey() {
    tred = 155;
    tblue = 155;
    tgreen = 155;
}

void newColor() {
    // Blue first, red from what is left, green the rest: always two draws,
    // even when the second range is 0..0.
    tblue = static_cast<float>(Rand(0, 255));
    tred = static_cast<float>(Rand(0, static_cast<std::int32_t>(255.0f - tblue)));
    tgreen = 255.0f - tblue - tred;
}

}  // namespace trovik
