// The sprites: the ship, its shot, the seven enemy kinds, the aimed bullet and
// the two time items.
//
// Every sprite is a lit body (raster::body) in its own colour with a faint
// halo of that colour, made to stand out on the dark play field whatever
// colour the backdrop takes: a pale rim of the body's colour at the very
// edge, a thin line of its deep shade inside it, no black ink that would sink
// into the field. The light always comes from the top left. The halo stays
// below half alpha, so what collides is the body and nothing around it. The
// ship is the only white thing in play; each enemy kind has its own colour
// and outline, told apart while it spins: ring with pods, four-point star,
// hexagon turret, three-armed swirl, saw blade, cross, seeing orb.
#include <vector>

#include "raster_pictures.h"

namespace pictures {

namespace {

// ---------------------------------------------------------------------------
// Shared looks
// ---------------------------------------------------------------------------

BodyStyle lit(Colour base, const Frame& f, double extent) {
    BodyStyle st;
    st.base = base;
    st.ink = darken(base, 0.55);
    st.line = f.l(1.0);
    st.bevel = f.l(3.0);
    st.shade = 0.25;
    st.centre = f.centre;
    st.extent = f.l(extent);
    return st;
}

// A body that stands out on the dark field: a pale rim of its own colour at
// the very edge, a thin line of its deep shade inside it, then the lit body.
void rimmed(Canvas& cv, const Shape& s, const BodyStyle& st, const Frame& f) {
    fill(cv, s, lighten(st.base, 0.6));
    body(cv, offset(s, -f.l(1.2)), st);
}

// A dark recess inside a body: a deep shade of the body's colour with a
// faint rim on its shaded (lower right) side, where light would fall into it.
void recess(Canvas& cv, const Shape& s, const Frame& f, Colour base) {
    BodyStyle st = lit(darken(base, 0.45), f, 6.0);
    st.ink = darken(base, 0.6);
    st.line = f.l(0.8);
    st.bevel = f.l(2.0);
    st.bevelStrength = -0.5;  // lit inside from the far side: a hollow, not a bump
    st.shade = 0.0;
    body(cv, s, st);
}

// A small hot light: white centre going to `c`, no ink.
void hotCore(Canvas& cv, Vec centre, double r, Colour c) {
    glow(cv, disc(centre, r), c, r * 1.2, 0.45);
    fill(cv, disc(centre, r), radial(centre, r, lighten(c, 0.85), c));
}

void enemyCircler(Canvas& cv, const Frame& f) {
    std::vector<Shape> pods;
    for (int i = 0; i < 3; ++i) pods.push_back(disc(f.p(polar(-90.0 + 120.0 * i, 15.0)), f.l(5.5)));
    const Shape shape = smoothUnion(ring(f.p(0, 0), f.l(12.5), f.l(7.5)), unionOf(pods), f.l(3.0));
    glow(cv, shape, kLime, f.l(4.5), 0.42);
    rimmed(cv, shape, lit(kLime, f, 20.0), f);
    for (int i = 0; i < 3; ++i) hotCore(cv, f.p(polar(-90.0 + 120.0 * i, 15.0)), f.l(2.0), hex(0xe8ff9a));
    BodyStyle core = lit(lighten(kLime, 0.2), f, 5.0);
    core.bevel = f.l(2.0);
    body(cv, disc(f.p(0, 0), f.l(4.5)), core);
}

void enemyOutward(Canvas& cv, const Frame& f) {
    const Shape big = star(f.p(0, 0), 4, f.l(22.0), f.l(7.5), f.turnDeg - 90.0);
    glow(cv, big, kSky, f.l(4.0), 0.42);
    rimmed(cv, big, lit(kSky, f, 18.0), f);
    BodyStyle inner = lit(lighten(kSky, 0.25), f, 12.0);
    inner.line = f.l(1.0);
    body(cv, star(f.p(0, 0), 4, f.l(12.0), f.l(5.0), f.turnDeg - 45.0), inner);
    hotCore(cv, f.p(0, 0), f.l(3.5), hex(0xbfe4ff));
}

void enemyTurret(Canvas& cv, const Frame& f) {
    const Shape hull = offset(star(f.p(0, 0), 6, f.l(17.5), f.l(17.5), f.turnDeg), f.l(2.5));
    glow(cv, hull, kRed, f.l(4.0), 0.42);
    rimmed(cv, hull, lit(kRed, f, 20.0), f);
    BodyStyle plate = lit(darken(kRed, 0.15), f, 13.0);
    plate.line = f.l(1.0);
    body(cv, offset(star(f.p(0, 0), 6, f.l(10.5), f.l(10.5), f.turnDeg + 30.0), f.l(1.0)), plate);
    for (int i = 0; i < 6; ++i) {
        BodyStyle rivet = lit(hex(0xffb0a0), f, 2.0);
        rivet.line = f.l(1.0);
        rivet.bevel = f.l(1.0);
        body(cv, disc(f.p(polar(30.0 + 60.0 * i, 15.0)), f.l(1.8)), rivet);
    }
    recess(cv, disc(f.p(0, 0), f.l(6.5)), f, kRed);
    hotCore(cv, f.p(0, 0), f.l(3.5), hex(0xff5a2a));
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
    glow(cv, shape, kMagenta, f.l(4.5), 0.42);
    rimmed(cv, shape, lit(kMagenta, f, 20.0), f);
    recess(cv, disc(f.p(0, 0), f.l(4.0)), f, kMagenta);
    hotCore(cv, f.p(0, 0), f.l(2.2), hex(0xffc0f4));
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
    glow(cv, blade, kYellow, f.l(4.0), 0.42);
    rimmed(cv, blade, lit(kYellow, f, 20.0), f);
    BodyStyle hub = lit(darken(kYellow, 0.25), f, 9.0);
    hub.line = f.l(1.0);
    body(cv, ring(f.p(0, 0), f.l(7.0), f.l(5.0)), hub);
}

void enemyCross(Canvas& cv, const Frame& f) {
    auto arm = [&](double deg) {
        return capsule(f.p(polar(deg, 15.5)), f.p(polar(deg + 180.0, 15.5)), f.l(12.0));
    };
    const Shape shape = smoothUnion(arm(45.0), arm(135.0), f.l(4.0));
    glow(cv, shape, kOrange, f.l(4.0), 0.42);
    rimmed(cv, shape, lit(kOrange, f, 20.0), f);
    for (int i = 0; i < 4; ++i) {
        recess(cv, capsule(f.p(polar(45.0 + 90.0 * i, 9.5)), f.p(polar(45.0 + 90.0 * i, 16.0)), f.l(3.5)), f,
               kOrange);
    }
    hotCore(cv, f.p(0, 0), f.l(4.5), hex(0xffd08a));
}

void enemySeeker(Canvas& cv, const Frame& f) {
    std::vector<Shape> dashes;
    for (int i = 0; i < 8; ++i)
        dashes.push_back(arc(f.p(0, 0), f.l(20.5), f.l(3.5), 45.0 * i + 8.0, 45.0 * i + 32.0));
    const Shape halo = unionOf(dashes);
    const Shape orb = disc(f.p(0, 0), f.l(15.5));
    glow(cv, orb | halo, kViolet, f.l(4.0), 0.42);
    BodyStyle dash = lit(lighten(kViolet, 0.35), f, 21.0);
    dash.line = 0.0;
    dash.bevel = f.l(1.5);
    body(cv, halo, dash);
    rimmed(cv, orb, lit(kViolet, f, 16.0), f);
    // The eye: a pale almond with an iris and a slit pupil.
    const Shape eye = disc(f.p(0, -9.0), f.l(13.0)) & disc(f.p(0, 9.0), f.l(13.0));
    BodyStyle white = lit(hex(0xf4ecff), f, 9.0);
    white.line = f.l(1.5);
    white.shade = 0.25;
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
    glow(cv, hull, kShipGlow, f.l(5.0), 0.45);
    BodyStyle st = lit(kShipHull, f, 16.0);
    st.shade = 0.35;
    st.shine = 0.25;
    rimmed(cv, hull, st, f);
    // A keel line and the cockpit.
    fill(cv, capsule(f.p(0, -2.0), f.p(0, 7.0), f.l(1.5)), withAlpha(hex(0x8a9bb8), 0.9));
    const Shape canopy = disc(f.p(0, -6.0), f.l(4.2)) & disc(f.p(0, -2.0), f.l(6.5));
    BodyStyle glass = lit(kCyan, f, 5.0);
    glass.line = f.l(1.2);
    glass.bevel = f.l(1.5);
    glass.shine = 0.6;
    body(cv, canopy, glass);
    // Engine glow in the tail notch.
    hotCore(cv, f.p(0, 10.5), f.l(2.6), kShipGlow);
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

// The shot flies toward the picture's bottom edge: turned by its polar angle,
// the picture's down direction is the way round the centre it travels. So the
// white-hot head sits low and the bolt cools to cyan upward.
void paintBulletPlayer(Canvas& cv, const Frame& f) {
    const Shape bolt = capsule(f.p(0, -6.0), f.p(0, 5.5), f.l(4.4));
    glow(cv, bolt, kShipGlow, f.l(2.6), 0.45);
    fill(cv, bolt, linear(f.p(0, -6.0), f.p(0, 4.0), hex(0x1fb8f0), hex(0xf4fdff)));
    fill(cv, capsule(f.p(0, 1.0), f.p(0, 5.0), f.l(2.4)), kWhite);
}

// The main threat fills its picture: a white-hot core in a hot red shell,
// and round it a soft dark edge that keeps it apart from anything light it
// flies over.
void paintBulletEnemy(Canvas& cv, const Frame& f) {
    const Shape ball = disc(f.p(0, 0), f.l(4.2));
    glow(cv, ball, kInk, f.l(1.2), 0.45);
    fill(cv, ball, hex(0xff3a20));
    fill(cv, disc(f.p(0, 0), f.l(2.9)), radial(f.p(-0.5, -0.5), f.l(3.0), hex(0xfffbe6), hex(0xffc840)));
}

void paintExtraTime(Canvas& cv, const Frame& f) {
    const Shape face = disc(f.p(0, 0), f.l(8.0));
    glow(cv, face, hex(0x9fffe6), f.l(3.0), 0.45);
    BodyStyle rim = lit(hex(0x2fd1a8), f, 8.0);
    rim.line = 0.0;
    rim.bevel = f.l(2.0);
    rimmed(cv, face, rim, f);
    BodyStyle dial = lit(hex(0xf2fffb), f, 6.0);
    dial.line = f.l(1.0);
    dial.bevel = f.l(1.5);
    dial.shade = 0.25;
    body(cv, disc(f.p(0, 0), f.l(5.2)), dial);
    fill(cv, capsule(f.p(0, 0), f.p(0, -4.0), f.l(1.3)), kInk);
    fill(cv, capsule(f.p(0, 0), f.p(3.0, 0.8), f.l(1.3)), kInk);
}

void paintExtraEnergy(Canvas& cv, const Frame& f) {
    const Shape burst = offset(star(f.p(0, 0), 8, f.l(9.4), f.l(5.8), f.turnDeg - 90.0), f.l(0.5));
    glow(cv, burst, hex(0xffe27a), f.l(2.0), 0.45);
    BodyStyle gold = lit(kGold, f, 10.0);
    gold.line = f.l(1.5);
    gold.bevel = f.l(2.5);
    gold.shine = 0.35;
    rimmed(cv, burst, gold, f);
    BodyStyle gem = lit(hex(0xff4a6e), f, 5.5);
    gem.line = f.l(1.0);
    gem.bevel = f.l(2.0);
    gem.shine = 0.7;
    body(cv, star(f.p(0, 0), 6, f.l(5.2), f.l(5.2), f.turnDeg - 90.0), gem);
    fill(cv, disc(f.p(-1.6, -1.8), f.l(1.0)), kWhite);
}

}  // namespace pictures
