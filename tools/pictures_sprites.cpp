// The sprites: the ship, its shot, the seven enemy kinds, the aimed bullet and
// the two time items.
//
// Every sprite is a shape in a heavy black ink line round a body in its own
// signal colour, lit from the top left, with a faint dark edge outside the
// line, so it reads on the pale, coloured play field whatever colour the
// backdrop takes: the ink and the dark parts are darker than any field, the
// signal colours brighter and purer than any. The edge stays below half
// alpha, so what collides is the body and nothing around it. The ship is the
// one pale, icy thing in play; each enemy kind has its own colour and
// outline, told apart while it spins: a lime ring with pods, a dark star with
// a cyan heart, a dark red hexagon turret, a magenta three-armed swirl, a
// yellow saw blade, an orange cross, a purple seeing orb.
#include <algorithm>
#include <vector>

#include "raster_pictures.h"

namespace pictures {

namespace {

// ---------------------------------------------------------------------------
// Shared looks
// ---------------------------------------------------------------------------

// A body in its signal colour inside the ink line: lighter toward the light,
// a bright rim on the lit side and a deeper one on the far side.
BodyStyle inked(Colour base, const Frame& f, double extent) {
    BodyStyle st;
    st.base = base;
    st.ink = kInk;
    st.line = f.l(2.0);
    st.bevel = f.l(3.0);
    st.bevelStrength = 0.4;
    // A signal colour darkened toward a middle tone would sink into the field.
    st.darkRim = 0.25;
    st.shade = 0.06;
    st.centre = f.centre;
    st.extent = f.l(extent);
    return st;
}

// The faint dark edge round a sprite, then its inked body.
void outlined(Canvas& cv, const Shape& s, const BodyStyle& st, const Frame& f) {
    glow(cv, s, kInk, f.l(2.2), 0.4);
    body(cv, s, st);
}

// A dark recess inside a body: nearly ink, with a faint rim of the body's
// colour on its shaded (lower right) side, where light would fall into it.
void recess(Canvas& cv, const Shape& s, const Frame& f, Colour base) {
    BodyStyle st = inked(darken(base, 0.85), f, 6.0);
    st.line = f.l(0.8);
    st.bevel = f.l(2.0);
    st.bevelStrength = -0.6;  // lit inside from the far side: a hollow, not a bump
    st.shade = 0.0;
    body(cv, s, st);
}

// A small hot light: white centre going to `c`, in its own ring of ink where
// it sits on a body of another colour.
void hotCore(Canvas& cv, Vec centre, double r, Colour c, const Frame& f, bool ringed = true) {
    if (ringed) fill(cv, disc(centre, r + f.l(1.0)), kInk);
    fill(cv, disc(centre, r), radial(centre, r, lighten(c, 0.8), c));
}

void enemyCircler(Canvas& cv, const Frame& f) {
    std::vector<Shape> pods;
    for (int i = 0; i < 3; ++i) pods.push_back(disc(f.p(polar(-90.0 + 120.0 * i, 15.0)), f.l(5.5)));
    const Shape shape = smoothUnion(ring(f.p(0, 0), f.l(12.5), f.l(7.5)), unionOf(pods), f.l(3.0));
    outlined(cv, shape, inked(kLime, f, 20.0), f);
    for (int i = 0; i < 3; ++i) hotCore(cv, f.p(polar(-90.0 + 120.0 * i, 15.0)), f.l(1.8), hex(0xf4ffc0), f);
    BodyStyle core = inked(kLime, f, 5.0);
    core.line = f.l(1.5);
    core.bevel = f.l(2.0);
    outlined(cv, disc(f.p(0, 0), f.l(4.5)), core, f);
}

// A dark four-point star round a cyan one turned half a point: together an
// eight-point rose.
void enemyOutward(Canvas& cv, const Frame& f) {
    const Shape big = star(f.p(0, 0), 4, f.l(22.0), f.l(7.5), f.turnDeg - 90.0);
    BodyStyle dark = inked(kNavy, f, 18.0);
    dark.bevelStrength = 0.12;
    dark.shade = 0.0;
    outlined(cv, big, dark, f);
    BodyStyle inner = inked(kSky, f, 12.0);
    inner.line = f.l(1.2);
    body(cv, star(f.p(0, 0), 4, f.l(13.0), f.l(5.5), f.turnDeg - 45.0), inner);
    hotCore(cv, f.p(0, 0), f.l(2.6), hex(0xbff8ff), f, false);
}

// A dark red hull, an ember plate with its bolts and the gun's glowing mouth.
void enemyTurret(Canvas& cv, const Frame& f) {
    const Shape hull = offset(star(f.p(0, 0), 6, f.l(17.5), f.l(17.5), f.turnDeg), f.l(2.5));
    BodyStyle armour = inked(kMaroon, f, 20.0);
    armour.bevelStrength = 0.15;
    armour.shade = 0.0;
    outlined(cv, hull, armour, f);
    for (int i = 0; i < 6; ++i) {
        BodyStyle rivet = inked(hex(0xff9a5a), f, 2.0);
        rivet.line = f.l(0.8);
        rivet.bevel = f.l(1.0);
        body(cv, disc(f.p(polar(30.0 + 60.0 * i, 15.0)), f.l(1.8)), rivet);
    }
    BodyStyle plate = inked(kEmber, f, 13.0);
    plate.line = f.l(1.5);
    plate.bevel = f.l(2.0);
    body(cv, offset(star(f.p(0, 0), 6, f.l(10.5), f.l(10.5), f.turnDeg + 30.0), f.l(1.0)), plate);
    recess(cv, disc(f.p(0, 0), f.l(6.0)), f, kEmber);
    hotCore(cv, f.p(0, 0), f.l(2.8), hex(0xffd040), f);
}

void enemySpiral(Canvas& cv, const Frame& f) {
    std::vector<Shape> arms;
    for (int arm = 0; arm < 3; ++arm) {
        // Each arm winds out clockwise, thinning toward a round tip.
        std::vector<Vec> outer;
        std::vector<Vec> inner;
        const int steps = 24;
        for (int i = 0; i <= steps; ++i) {
            const double t = static_cast<double>(i) / steps;
            const double a = arm * 120.0 + 135.0 * t;
            const double r = 4.0 + 17.0 * t;
            const double half = 5.4 - 2.6 * t;
            outer.push_back(f.p(polar(a, r + half)));
            inner.push_back(f.p(polar(a, std::max(r - half, 0.0))));
        }
        arms.push_back(disc(f.p(polar(arm * 120.0 + 135.0, 21.0)), f.l(2.8)));
        outer.insert(outer.end(), inner.rbegin(), inner.rend());
        arms.push_back(polygon(outer));
    }
    const Shape shape = smoothUnion(disc(f.p(0, 0), f.l(8.0)), unionOf(arms), f.l(3.0));
    outlined(cv, shape, inked(kMagenta, f, 20.0), f);
    recess(cv, disc(f.p(0, 0), f.l(4.5)), f, kMagenta);
    hotCore(cv, f.p(0, 0), f.l(2.0), hex(0xffc0f4), f);
}

void enemySaw(Canvas& cv, const Frame& f) {
    // Hooked teeth leaning the way the blade cuts.
    std::vector<Vec> pts;
    const int teeth = 8;
    const double step = 360.0 / teeth;
    for (int i = 0; i < teeth; ++i) {
        const double a = step * i;
        pts.push_back(f.p(polar(a, 15.0)));
        pts.push_back(f.p(polar(a + step * 0.55, 17.5)));
        pts.push_back(f.p(polar(a + step * 0.92, 22.0)));
    }
    const Shape blade = polygon(pts) - disc(f.p(0, 0), f.l(4.0));
    outlined(cv, blade, inked(kYellow, f, 20.0), f);
    BodyStyle hub = inked(kInk, f, 9.0);
    hub.line = 0.0;
    hub.bevel = f.l(1.5);
    hub.bevelStrength = 0.6;
    hub.shade = 0.0;
    body(cv, ring(f.p(0, 0), f.l(7.0), f.l(5.0)), hub);
}

void enemyCross(Canvas& cv, const Frame& f) {
    auto arm = [&](double deg) {
        return capsule(f.p(polar(deg, 15.5)), f.p(polar(deg + 180.0, 15.5)), f.l(12.0));
    };
    const Shape shape = smoothUnion(arm(45.0), arm(135.0), f.l(4.0));
    outlined(cv, shape, inked(kOrange, f, 20.0), f);
    for (int i = 0; i < 4; ++i) {
        recess(cv, capsule(f.p(polar(45.0 + 90.0 * i, 9.5)), f.p(polar(45.0 + 90.0 * i, 15.5)), f.l(3.5)), f,
               kOrange);
    }
    hotCore(cv, f.p(0, 0), f.l(3.8), hex(0xffe070), f);
}

void enemySeeker(Canvas& cv, const Frame& f) {
    std::vector<Shape> dashes;
    for (int i = 0; i < 8; ++i)
        dashes.push_back(arc(f.p(0, 0), f.l(20.5), f.l(3.5), 45.0 * i + 8.0, 45.0 * i + 32.0));
    const Shape halo = unionOf(dashes);
    const Shape orb = disc(f.p(0, 0), f.l(15.5));
    BodyStyle dash = inked(kPurple, f, 21.0);
    dash.line = f.l(1.0);
    dash.bevel = f.l(1.0);
    outlined(cv, halo, dash, f);
    outlined(cv, orb, inked(kPurple, f, 16.0), f);
    // The eye: a pale almond with an iris and a slit pupil.
    const Shape eye = disc(f.p(0, -9.0), f.l(13.0)) & disc(f.p(0, 9.0), f.l(13.0));
    BodyStyle white = inked(hex(0xf4ecff), f, 9.0);
    white.line = f.l(1.5);
    white.bevel = f.l(2.0);
    white.shade = 0.2;
    body(cv, eye, white);
    fill(cv, disc(f.p(0, 0), f.l(5.2)), radial(f.p(-1.0, -1.0), f.l(5.5), hex(0xff6b9a), hex(0xc2185b)));
    fill(cv, disc(f.p(0, -3.0), f.l(3.4)) & disc(f.p(0, 3.0), f.l(3.4)), kInk);
    fill(cv, disc(f.p(-2.0, -2.2), f.l(1.2)), kWhite);
}

}  // namespace

// ---------------------------------------------------------------------------
// Sprites
// ---------------------------------------------------------------------------

void paintShip(Canvas& cv, const Frame& f) {
    const Shape hull =
        offset(polygon({f.p(0, -19.5), f.p(16.0, 14.0), f.p(0, 7.5), f.p(-16.0, 14.0)}), f.l(1.5));
    BodyStyle st = inked(kShipHull, f, 16.0);
    st.shade = 0.0;
    st.shine = 0.3;
    outlined(cv, hull, st, f);
    // A keel line, two whole texels wide where the picture is drawn upright,
    // and the cockpit.
    fill(cv, capsule(f.p(0, -2.0), f.p(0, 7.0), f.l(2.0)), kInk);
    const Shape canopy = disc(f.p(0, -6.0), f.l(4.2)) & disc(f.p(0, -2.0), f.l(6.5));
    BodyStyle glass = inked(hex(0x14c8ff), f, 5.0);
    glass.line = f.l(1.2);
    glass.bevel = f.l(1.5);
    glass.shine = 0.6;
    body(cv, canopy, glass);
    // Engine glow in the tail notch.
    hotCore(cv, f.p(0, 10.5), f.l(2.2), kShipGlow, f);
}

void paintEnemy(Canvas& cv, const Frame& f, int kind) {
    switch (kind) {
        case 1:
            enemyCircler(cv, f);
            break;
        case 2:
            enemyOutward(cv, f);
            break;
        case 3:
            enemyTurret(cv, f);
            break;
        case 4:
            enemySpiral(cv, f);
            break;
        case 5:
            enemySaw(cv, f);
            break;
        case 6:
            enemyCross(cv, f);
            break;
        default:
            enemySeeker(cv, f);
            break;
    }
}

Colour enemyColour(int kind) {
    const Colour colours[] = {kLime, kSky, kEmber, kMagenta, kYellow, kOrange, kPurple};
    return colours[std::clamp(kind, 1, 7) - 1];
}

// The shot flies toward the picture's bottom edge: turned by its polar angle,
// the picture's down direction is the way round the centre it travels. So the
// hot head sits low and the bolt cools to cyan upward, all in an ink line.
void paintBulletPlayer(Canvas& cv, const Frame& f) {
    const Shape bolt = capsule(f.p(0, -6.0), f.p(0, 5.5), f.l(4.4));
    glow(cv, bolt, kInk, f.l(1.6), 0.4);
    fill(cv, bolt, kInk);
    // Two whole texels wide between whole texels of ink: no mixed tone between.
    fill(cv, capsule(f.p(0, -5.5), f.p(0, 5.0), f.l(2.0)),
         linear(f.p(0, -6.0), f.p(0, 4.0), hex(0x20e8ff), hex(0xb0f8ff)));
    fill(cv, capsule(f.p(0, 2.5), f.p(0, 5.0), f.l(2.0)), hex(0xe8fdff));
}

// The main threat fills its picture: a hot core in an ember shell inside an
// ink ring.
void paintBulletEnemy(Canvas& cv, const Frame& f) {
    const Shape ball = disc(f.p(0, 0), f.l(4.2));
    glow(cv, ball, kInk, f.l(1.0), 0.4);
    fill(cv, ball, kInk);
    fill(cv, disc(f.p(0, 0), f.l(3.1)), kEmber);
    fill(cv, disc(f.p(0, 0), f.l(1.9)), radial(f.p(-0.4, -0.4), f.l(2.0), hex(0xfff6c0), hex(0xffd020)));
}

// A clock: a cyan rim, the player's colour, round a pale dial with ink hands
// two texels wide.
void paintExtraTime(Canvas& cv, const Frame& f) {
    const Shape face = disc(f.p(0, 0), f.l(8.0));
    BodyStyle rim = inked(hex(0x20ecff), f, 8.0);
    rim.line = f.l(1.4);
    rim.bevel = f.l(1.5);
    rim.shade = 0.0;
    rim.darkRim = 0.0;
    outlined(cv, face, rim, f);
    BodyStyle dial = inked(hex(0xfff8c8), f, 6.0);
    dial.line = 0.0;
    dial.bevel = f.l(1.2);
    dial.shade = 0.1;
    body(cv, disc(f.p(0, 0), f.l(5.0)), dial);
    fill(cv, capsule(f.p(0, 0), f.p(0, -3.5), f.l(2.0)), kInk);
    fill(cv, capsule(f.p(0, 0), f.p(3.0, 0), f.l(2.0)), kInk);
}

// A gold burst round a ruby gem.
void paintExtraEnergy(Canvas& cv, const Frame& f) {
    const Shape burst = offset(star(f.p(0, 0), 8, f.l(9.4), f.l(5.8), f.turnDeg - 90.0), f.l(0.5));
    BodyStyle gold = inked(kGold, f, 10.0);
    gold.line = f.l(1.4);
    gold.bevel = f.l(2.0);
    gold.shine = 0.3;
    outlined(cv, burst, gold, f);
    BodyStyle gem = inked(hex(0xff2a9a), f, 5.5);
    gem.line = 0.0;
    gem.bevel = f.l(1.5);
    gem.shine = 0.6;
    body(cv, star(f.p(0, 0), 6, f.l(4.8), f.l(4.8), f.turnDeg - 90.0), gem);
    fill(cv, disc(f.p(-1.5, -1.6), f.l(0.9)), kWhite);
}

}  // namespace pictures
