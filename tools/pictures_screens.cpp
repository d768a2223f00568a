// The screens: the play backdrop and foreground, the title and its logo, the
// score table and name entry backdrops, and the game-over banner.
//
// They share the sprites' language: the same ink, the same light from the top
// left, the night blue and steel of the frame, cyan for the player's things
// and gold for the records. Where the game writes white text over a picture
// (the hub, the panels), the picture stays dark and plain, so the text with
// its black shadow reads; the play field, where it writes in black, is pale.
#include <cstdint>
#include <string>
#include <vector>

#include "raster_pictures.h"

namespace pictures {

namespace {

// ---------------------------------------------------------------------------
// Shared pieces
// ---------------------------------------------------------------------------

const Vec kMid{350.0, 350.0};

// A small fixed-seed generator for star fields: the same stars on every run.
class Dice {
public:
    explicit Dice(uint32_t seed) : state_(seed) {}
    double next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return (state_ & 0xffffff) / static_cast<double>(0x1000000);
    }
    double between(double a, double b) { return a + (b - a) * next(); }

private:
    uint32_t state_;
};

// Lettering that shines: a halo, the ink around the strokes, then the strokes.
void brightText(Canvas& cv, const Shape& text, const Paint& paint, double ink, Colour halo, double reach,
                double haloStrength = 0.45) {
    if (reach > 0.0) glow(cv, offset(text, ink), halo, reach, haloStrength);
    if (ink > 0.0) fill(cv, offset(text, ink), kInk);
    fill(cv, text, paint);
}

// Faint lettering, for hints: no ink, a plain colour.
void quietText(Canvas& cv, std::string_view s, Vec centre, double unit, Colour c) {
    TextStyle st;
    st.unit = unit;
    st.stroke = 1.3;
    fill(cv, textCentred(s, centre, st), c);
}

// The night sky of the title and name entry: deep blue, lighter toward the
// top left, with slow clouds of colour and stars.
void nightSky(Canvas& cv, uint32_t seed) {
    fill(cv, offset(roundBox(kMid, 350.0, 350.0, 0.0), 1.0),
         linear({0.0, 0.0}, {700.0, 700.0}, hex(0x1a2150), hex(0x04060e)));
    fill(cv, disc({180.0, 140.0}, 420.0),
         radial({180.0, 140.0}, 420.0, hex(0x3b3f9a, 0.28), hex(0x3b3f9a, 0.0)));
    fill(cv, disc({560.0, 520.0}, 300.0),
         radial({560.0, 520.0}, 300.0, hex(0x0f6f7a, 0.2), hex(0x0f6f7a, 0.0)));
    fill(cv, disc({120.0, 600.0}, 260.0),
         radial({120.0, 600.0}, 260.0, hex(0x7a1f6a, 0.16), hex(0x7a1f6a, 0.0)));
    Dice dice(seed);
    for (int i = 0; i < 420; ++i) {
        const Vec p{dice.between(0.0, 700.0), dice.between(0.0, 700.0)};
        const double size = dice.next();
        const double bright = dice.between(0.25, 0.9);
        const double hue = dice.next();
        const Colour c = hue < 0.2 ? hex(0xbfe8ff) : (hue < 0.3 ? hex(0xffe6b0) : kWhite);
        if (size > 0.97) {
            // A few bright stars with a cross of light.
            glow(cv, disc(p, 1.2), c, 6.0, 0.35);
            fill(cv, capsule(p - Vec{7.0, 0.0}, p + Vec{7.0, 0.0}, 0.8), withAlpha(c, 0.5));
            fill(cv, capsule(p - Vec{0.0, 7.0}, p + Vec{0.0, 7.0}, 0.8), withAlpha(c, 0.5));
            fill(cv, disc(p, 1.4), c);
        } else {
            fill(cv, disc(p, 0.35 + size * 0.8), withAlpha(c, bright));
        }
    }
}

// On the dark sky the inked sprites are lit from behind by a soft light of
// their own colour, so their dark outlines and hulls stand out.
void backlight(Canvas& cv, Vec centre, double radius, Colour c) {
    fill(cv, disc(centre, radius), radial(centre, radius, withAlpha(c, 0.45), withAlpha(c, 0.0)));
}

// A panel the game writes on: dark, nearly opaque, with an inked, lit rim.
void panel(Canvas& cv, Vec centre, double hw, double hh, Colour edge) {
    const Shape box = roundBox(centre, hw, hh, 18.0);
    glow(cv, box, edge, 14.0, 0.25);
    fill(cv, box, kInk);
    const Shape inner = offset(box, -3.0);
    fill(cv, inner, linear(centre - Vec{hw, hh}, centre + Vec{hw, hh}, hex(0x1e2748), hex(0x0c1124)));
    cv.forEach(inner.box, [&](int x, int y, Vec p) {
        const double d = inner(p);
        if (d > 0.5 || d < -2.5) return;
        const double lit = dot(normalAt(inner, p), kToLight);
        const Colour c = lit > 0.0 ? lighten(edge, 0.4 * lit) : darken(edge, 0.5 * -lit);
        cv.blend(x, y, c, coverage(d) * (1.0 - smoothstep(1.0, 2.5, -d)) * 0.9);
    });
}

}  // namespace

// ---------------------------------------------------------------------------
// Play screen
// ---------------------------------------------------------------------------

// A pale glass over the backdrop colour: light enough that the game's black
// texts and sparks read on every colour a level can pick, and that the dark
// disc of the ship's orbit shows, yet thin enough that the colour of each
// level fills the field. Brighter toward the hub and the light at the top
// left; lanes between the orbits, a fine line at every fourth orbit the ship
// can take, spokes and a dial at the rim are etched in as lighter marks, so
// nothing on the field is darker than the glass itself.
Canvas paintBackground() {
    Canvas cv(700, 700);
    const Colour glass = hex(0xf4f7ff);
    const Shape field = disc(kMid, 338.0);
    cv.forEach(field.box, [&](int x, int y, Vec p) {
        const double cov = coverage(field(p));
        if (cov <= 0.0) return;
        const double r = length(p - kMid);
        const double lit = dot((p - kMid) * (1.0 / 338.0), kToLight);
        const double strength = 0.29 + 0.05 * (1.0 - smoothstep(100.0, 338.0, r)) + 0.025 * lit;
        cv.blend(x, y, withAlpha(glass, strength), cov);
    });
    // Alternating lanes between the orbits.
    for (int k = 0; k < 8; ++k) {
        if (k % 2 == 0) fill(cv, ring(kMid, 110.0 + 24.0 * k + 12.0, 24.0), withAlpha(glass, 0.06));
    }
    for (int k = 0; k <= 8; ++k) {
        fill(cv, ring(kMid, 110.0 + 24.0 * k, 1.3), withAlpha(glass, k == 0 ? 0.5 : 0.3));
    }
    // Spokes every 30 degrees and a dial at the rim.
    for (int i = 0; i < 12; ++i) {
        fill(cv, capsule(kMid + polar(i * 30.0, 112.0), kMid + polar(i * 30.0, 314.0), 1.2),
             withAlpha(glass, 0.14));
    }
    for (int i = 0; i < 120; ++i) {
        const double len = i % 10 == 0 ? 16.0 : (i % 5 == 0 ? 10.0 : 5.0);
        fill(cv, capsule(kMid + polar(i * 3.0, 330.0 - len), kMid + polar(i * 3.0, 330.0), 1.4),
             withAlpha(glass, i % 10 == 0 ? 0.55 : 0.35));
    }
    fill(cv, ring(kMid, 318.0, 1.6), withAlpha(glass, 0.35));
    return cv;
}

// The hub under the score and clock, and the frame around the field.
Canvas paintForeground() {
    Canvas cv(700, 700);
    // The frame: brushed steel darkening away from the light.
    const Shape frame = offset(roundBox(kMid, 352.0, 352.0, 0.0), 0.0) - disc(kMid, 330.0);
    fill(cv, frame, linear({0.0, 0.0}, {700.0, 700.0}, hex(0x2a3556), hex(0x080c18)));
    cv.forEach(frame.box, [&](int x, int y, Vec p) {
        const double cov = coverage(frame(p));
        if (cov <= 0.0) return;
        const double r = length(p - kMid);
        const double a = std::atan2(p.y - kMid.y, p.x - kMid.x);
        // Fine circular brushing and a vignette into the corners.
        const double brush = 0.5 + 0.5 * std::sin(r * 1.7 + std::sin(a * 7.0) * 0.6);
        cv.blend(x, y, hex(0xffffff, 0.025 * brush), cov);
        cv.blend(x, y, hex(0x000000, 0.55 * smoothstep(360.0, 500.0, r)), cov);
    });
    // Raised rim round the field: lit where it faces the light.
    const Shape rim = disc(kMid, 348.0) - disc(kMid, 330.0);
    cv.forEach(rim.box, [&](int x, int y, Vec p) {
        const double cov = coverage(rim(p));
        if (cov <= 0.0) return;
        const Vec out = (p - kMid) * (1.0 / length(p - kMid));
        const double r = length(p - kMid);
        const double lit = dot(out, kToLight);
        const double t = (r - 330.0) / 18.0;
        // The inner face looks toward the centre, the outer one away.
        const double face = t < 0.5 ? -lit : lit;
        Colour c = hex(0x3a4870);
        c = face > 0.0 ? lighten(c, 0.45 * face) : darken(c, 0.6 * -face);
        cv.blend(x, y, c, cov);
    });
    fill(cv, ring(kMid, 348.5, 2.0), kInk);
    fill(cv, ring(kMid, 330.8, 2.0), kInk);
    // A cyan line marks the edge of the field, its light falling just inside.
    fill(cv, ring(kMid, 332.6, 1.6), hex(0x36d6ff, 0.9));
    const Shape beyondField{[](Vec p) { return 331.0 - length(p - kMid); }, cv.bounds()};
    glow(cv, beyondField, kCyan, 4.5, 0.3);
    // Studs round the rim and small lights in the corners.
    for (int i = 0; i < 24; ++i) {
        const Vec c = kMid + polar(i * 15.0 + 7.5, 339.0);
        BodyStyle stud;
        stud.base = hex(0x8090b8);
        stud.line = 1.0;
        stud.bevel = 1.5;
        stud.centre = c;
        stud.extent = 2.5;
        body(cv, disc(c, 2.6), stud);
    }
    const Vec corners[] = {{42.0, 42.0}, {658.0, 42.0}, {42.0, 658.0}, {658.0, 658.0}};
    for (const Vec& c : corners) {
        BodyStyle plate;
        plate.base = hex(0x2c3758);
        plate.line = 2.0;
        plate.bevel = 3.0;
        plate.centre = c;
        plate.extent = 22.0;
        body(cv, offset(star(c, 4, 19.0, 19.0, 0.0), 3.0), plate);
        glow(cv, disc(c, 4.0), kCyan, 9.0, 0.45);
        fill(cv, disc(c, 4.0), radial(c - Vec{1.0, 1.0}, 4.0, hex(0xe6fbff), kCyan));
    }
    // The hub: a dark, plain disc for the combo, score and clock.
    const Shape hub = disc(kMid, 100.5);
    glow(cv, hub, kCyan, 4.0, 0.3);
    fill(cv, hub, kInk);
    const Shape face = disc(kMid, 98.0);
    fill(cv, face, linear({280.0, 260.0}, {420.0, 440.0}, hex(0x26304f), hex(0x121932)));
    cv.forEach(face.box, [&](int x, int y, Vec p) {
        const double d = face(p);
        if (d > 0.5 || d < -7.0) return;
        // A bevelled rim: bright at the top left, shadowed at the bottom right.
        const double lit = dot((p - kMid) * (1.0 / 98.0), kToLight);
        const double k = 1.0 - (-d) / 7.0;
        const Colour c = lit > 0.0 ? hex(0x9fb4e0, 0.7 * k * lit) : hex(0x000000, 0.6 * k * -lit);
        cv.blend(x, y, c, coverage(d));
    });
    fill(cv, ring(kMid, 89.0, 1.2), hex(0x36d6ff, 0.35));
    // A small engraved name above the combo line.
    TextStyle st;
    st.unit = 1.9;
    st.stroke = 1.4;
    fill(cv, textCentred("TROVIK", {351.0, 279.0}, st), hex(0x0a0e1c));
    fill(cv, textCentred("TROVIK", {350.0, 278.0}, st), hex(0x3f5382));
    return cv;
}

// ---------------------------------------------------------------------------
// Title and logo
// ---------------------------------------------------------------------------

Canvas paintTitleLogo() {
    Canvas cv(400, 400);
    const Vec c{200.0, 200.0};
    // Outer dial.
    fill(cv, ring(c, 188.0, 9.0), kInk);
    fill(cv, ring(c, 188.0, 5.0), linear({0.0, 0.0}, {400.0, 400.0}, hex(0xe8fbff), hex(0x3aa8d8)));
    for (int i = 0; i < 60; ++i) {
        const double len = i % 5 == 0 ? 16.0 : 8.0;
        fill(cv, capsule(c + polar(i * 6.0, 178.0 - len), c + polar(i * 6.0, 176.0), i % 5 == 0 ? 4.0 : 2.5),
             withAlpha(hex(0xcff4ff), i % 5 == 0 ? 1.0 : 0.7));
    }
    // The orbit, with the ship riding on it and its shots ahead.
    fill(cv, ring(c, 140.0, 6.0), kInk);
    fill(cv, ring(c, 140.0, 2.5), hex(0x7fe9ff));
    for (int i = 1; i <= 5; ++i) {
        const double a = -90.0 + 10.0 + i * 9.0;
        fill(cv, disc(c + polar(a, 140.0), 6.0 - i * 0.6), kInk);
        fill(cv, disc(c + polar(a, 140.0), 4.0 - i * 0.5), hex(0xe6fbff));
    }
    paintShip(cv, Frame{c + polar(-90.0, 140.0), 1.35, 90.0});
    // Beacons round the orbit.
    for (int k = 1; k < 8; ++k) {
        const Vec b = c + polar(-90.0 + 45.0 * k, 140.0);
        fill(cv, star(b, 4, 9.0, 9.0, 45.0 * k), kInk);
        fill(cv, star(b, 4, 5.5, 5.5, 45.0 * k), hex(0xcff4ff));
    }
    // The name, across the middle on its own plate.
    const Shape band = roundBox(c, 150.0, 42.0, 14.0) & disc(c, 128.0);
    fill(cv, offset(band, 3.0), kInk);
    fill(cv, band, linear({0.0, 158.0}, {0.0, 242.0}, hex(0x1f2a52), hex(0x0c1230)));
    TextStyle st;
    st.unit = 5.4;
    st.stroke = 1.6;
    st.gap = 2.4;
    st.slant = 0.12;
    const Shape word = textCentred("TROVIK", c, st);
    brightText(cv, word, linear({0.0, 172.0}, {0.0, 228.0}, hex(0xffffff), hex(0x52d8ff)), 2.5, kCyan, 0.0);
    return cv;
}

Canvas paintTitle() {
    Canvas cv(700, 700);
    nightSky(cv, 0x7a0b1c3u);
    // The planet the logo turns over: the field seen from afar.
    const Vec planet{350.0, 235.0};
    glow(cv, disc(planet, 74.0), hex(0x4fd8ff), 40.0, 0.4);
    fill(cv, disc(planet, 74.0), radial(planet + Vec{-26.0, -28.0}, 110.0, hex(0x3a5aa8), hex(0x070b1e)));
    fill(cv, ring(planet, 73.0, 2.0), hex(0x9fe8ff, 0.6));
    for (int k = 0; k < 3; ++k) fill(cv, ring(planet, 104.0 + 36.0 * k, 1.5), hex(0x9fe8ff, 0.22 - k * 0.05));
    // The ship on its orbit, its shots, and enemies about.
    for (int i = 1; i <= 7; ++i) {
        const Vec s = planet + polar(200.0 + i * 7.0, 140.0);
        glow(cv, disc(s, 2.5), kShipGlow, 6.0, 0.4);
        fill(cv, disc(s, 2.5), hex(0xe6fbff, 1.0 - i * 0.1));
    }
    backlight(cv, planet + polar(195.0, 140.0), 45.0, kShipGlow);
    paintShip(cv, Frame{planet + polar(195.0, 140.0), 1.5, 195.0 + 180.0});
    const struct {
        int kind;
        double angle;
        double radius;
        double scale;
    } foes[] = {{1, 250.0, 176.0, 0.95}, {3, 300.0, 104.0, 0.85}, {5, 340.0, 176.0, 0.9},
                {2, 20.0, 140.0, 0.85},  {6, 60.0, 176.0, 0.8},   {4, 130.0, 104.0, 0.8},
                {7, 160.0, 176.0, 0.95}};
    for (const auto& foe : foes) {
        backlight(cv, planet + polar(foe.angle, foe.radius), 30.0 * foe.scale, enemyColour(foe.kind));
        paintEnemy(cv, Frame{planet + polar(foe.angle, foe.radius), foe.scale, foe.angle}, foe.kind);
    }
    // The name.
    TextStyle st;
    st.unit = 10.5;
    st.stroke = 1.75;
    st.gap = 2.4;
    st.slant = 0.14;
    const Shape word = textCentred("TROVIK", {350.0, 478.0}, st);
    glow(cv, offset(word, 6.0), kCyan, 30.0, 0.35);
    fill(cv, offset(word, 6.0), kInk);
    fill(cv, word, linear({0.0, 425.0}, {0.0, 531.0}, hex(0xffffff), hex(0x2e9fe0)));
    // A chrome line across the letters, where the light catches them.
    fill(cv, word & roundBox({350.0, 470.0}, 350.0, 2.0, 0.0), hex(0xffffff, 0.7));
    TextStyle press;
    press.unit = 3.0;
    press.stroke = 1.5;
    brightText(cv, textCentred("PRESS SPACE", {350.0, 584.0}, press), solid(kGold), 2.0, kGold, 12.0, 0.3);
    quietText(cv, "UP DOWN: ORBIT    P: PAUSE    ESC: QUIT", {350.0, 640.0}, 1.6, hex(0xa9b8dc, 0.85));
    return cv;
}

// ---------------------------------------------------------------------------
// After a run
// ---------------------------------------------------------------------------

// Laid over the field's backdrop and frame: a panel for the table, clear
// elsewhere so the field and the two faint logos show round it.
Canvas paintScoreTable() {
    Canvas cv(700, 700);
    panel(cv, {345.0, 372.0}, 140.0, 178.0, kCyan);
    // Bands behind every other row.
    for (int i = 0; i < 10; i += 2) {
        const double y = 290.0 + 20.0 * i + 8.0;
        fill(cv, roundBox({345.0, y}, 122.0, 10.0, 4.0), hex(0xffffff, 0.05));
    }
    TextStyle st;
    st.unit = 2.3;
    st.stroke = 1.6;
    brightText(cv, textCentred("HIGH SCORES", {345.0, 226.0}, st), solid(kGold), 1.5, kGold, 10.0, 0.3);
    quietText(cv, "SPACE: TITLE", {345.0, 518.0}, 1.2, hex(0xa9b8dc, 0.8));
    return cv;
}

Canvas paintScoreEntry() {
    Canvas cv(700, 700);
    nightSky(cv, 0x51e77a9u);
    // The ship and the seven kinds it beat, round the panel on one orbit.
    fill(cv, ring(kMid, 284.0, 1.5), hex(0x9fe8ff, 0.25));
    for (int k = 0; k < 8; ++k) {
        const double a = -90.0 + 45.0 * k;
        const Frame at{kMid + polar(a, 284.0), 1.1, a + 180.0};
        backlight(cv, at.centre, 30.0 * at.scale, k == 0 ? kShipGlow : enemyColour(k));
        if (k == 0) {
            paintShip(cv, at);
        } else {
            paintEnemy(cv, at, k);
        }
    }
    panel(cv, {350.0, 362.0}, 150.0, 172.0, kGold);
    TextStyle st;
    st.unit = 2.9;
    st.stroke = 1.6;
    brightText(cv, textCentred("TOP TEN!", {350.0, 230.0}, st), solid(kGold), 1.5, kGold, 12.0, 0.3);
    quietText(cv, "ENTER YOUR NAME", {350.0, 268.0}, 1.5, hex(0xcfd8f0, 0.9));
    // A line under each of the three letters.
    for (int i = 0; i < 3; ++i) {
        fill(cv, roundBox({250.0 + 48.0 * i + 24.0, 401.0}, 18.0, 1.6, 1.6), hex(0xffc83d, 0.85));
    }
    quietText(cv, "UP DOWN: LETTER    SPACE: NEXT", {350.0, 664.0}, 1.4, hex(0xa9b8dc, 0.85));
    return cv;
}

// The banner over the field when the clock runs out.
Canvas paintGameOver() {
    Canvas cv(400, 72);
    const Vec c{200.0, 36.0};
    const Shape ribbon =
        polygon({{14.0, 8.0}, {386.0, 8.0}, {396.0, 36.0}, {386.0, 64.0}, {14.0, 64.0}, {4.0, 36.0}});
    glow(cv, ribbon, hex(0xff3040), 4.0, 0.35);
    fill(cv, ribbon, kInk);
    fill(cv, offset(ribbon, -2.5),
         linear({0.0, 10.0}, {0.0, 62.0}, hex(0x2a1020, 0.92), hex(0x12060e, 0.92)));
    TextStyle st;
    st.unit = 3.9;
    st.stroke = 1.7;
    st.gap = 2.4;
    st.slant = 0.1;
    const Shape word = textCentred("GAME OVER", c, st);
    brightText(cv, word, linear({0.0, 16.0}, {0.0, 56.0}, hex(0xfff0c8), hex(0xff3a2a)), 2.0, hex(0xff5030),
               6.0, 0.4);
    fadeBorder(cv, 1.0);
    return cv;
}

}  // namespace pictures
