// A small deterministic 2D painter for the media tool.
//
// Features: an RGBA canvas held in premultiplied doubles; shapes given as
// signed distance functions (negative inside, in pixels) with a bounding box,
// so every edge is antialiased from its distance alone; unions, cuts and
// offsets of shapes; discs, rings, arcs, boxes, capsules, polygons and
// polylines; solid, linear and radial paints; soft glows that stay faint;
// a lit body with an inked outline, a bevel and a highlight, all lit from the
// top left, so every picture of the game shares one light; conversion to
// straight 8-bit RGBA with the colour of the edges bled into the clear texels
// around them, so a filtered, scaled picture shows no dark fringe.
//
// Dependencies: the C++ standard library only. Everything is plain double
// arithmetic in a fixed order, so the same calls give the same bytes.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace raster {

// ---------------------------------------------------------------------------
// Types
// ---------------------------------------------------------------------------

constexpr double kPi = 3.14159265358979323846;

struct Vec {
    double x = 0.0;
    double y = 0.0;
};

inline Vec operator+(Vec a, Vec b) {
    return {a.x + b.x, a.y + b.y};
}
inline Vec operator-(Vec a, Vec b) {
    return {a.x - b.x, a.y - b.y};
}
inline Vec operator*(Vec a, double s) {
    return {a.x * s, a.y * s};
}
inline double dot(Vec a, Vec b) {
    return a.x * b.x + a.y * b.y;
}
inline double length(Vec a) {
    return std::sqrt(a.x * a.x + a.y * a.y);
}
inline Vec polar(double degrees, double radius) {
    const double a = degrees * kPi / 180.0;
    return {std::cos(a) * radius, std::sin(a) * radius};
}

// Straight (not premultiplied) colour, every channel 0..1.
struct Colour {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    double a = 1.0;
};

inline Colour hex(uint32_t rgb, double alpha = 1.0) {
    return {((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, alpha};
}
inline Colour withAlpha(Colour c, double a) {
    return {c.r, c.g, c.b, a};
}
inline Colour mix(Colour a, Colour b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
inline Colour lighten(Colour c, double t) {
    return mix(c, {1.0, 1.0, 1.0, c.a}, t);
}
inline Colour darken(Colour c, double t) {
    return mix(c, {0.0, 0.0, 0.0, c.a}, t);
}

inline double clamp01(double v) {
    return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
}
inline double smoothstep(double e0, double e1, double v) {
    const double t = clamp01((v - e0) / (e1 - e0));
    return t * t * (3.0 - 2.0 * t);
}

// An axis-aligned box of canvas coordinates.
struct Box {
    double x0 = 0.0;
    double y0 = 0.0;
    double x1 = 0.0;
    double y1 = 0.0;
};

inline Box unite(Box a, Box b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}
inline Box grow(Box a, double by) {
    return {a.x0 - by, a.y0 - by, a.x1 + by, a.y1 + by};
}

// A shape: the signed distance to its edge (negative inside) and a box that
// holds every point with a distance below zero.
struct Shape {
    std::function<double(Vec)> dist;
    Box box;
    double operator()(Vec p) const { return dist(p); }
};

// What colour a filled pixel takes, by position.
using Paint = std::function<Colour(Vec)>;

// ---------------------------------------------------------------------------
// Shapes
// ---------------------------------------------------------------------------

inline Shape disc(Vec c, double r) {
    return {[c, r](Vec p) { return length(p - c) - r; }, {c.x - r, c.y - r, c.x + r, c.y + r}};
}

// A ring of the given radius (to the middle of its band) and band width.
inline Shape ring(Vec c, double r, double width) {
    const double h = width * 0.5;
    return {[c, r, h](Vec p) { return std::fabs(length(p - c) - r) - h; }, grow(disc(c, r).box, h)};
}

// Distance from p to the segment a..b.
inline double segmentDistance(Vec p, Vec a, Vec b) {
    const Vec pa = p - a;
    const Vec ba = b - a;
    const double bb = dot(ba, ba);
    const double h = bb > 0.0 ? clamp01(dot(pa, ba) / bb) : 0.0;
    return length(pa - ba * h);
}

// A line with round ends, `width` across.
inline Shape capsule(Vec a, Vec b, double width) {
    const double h = width * 0.5;
    return {[a, b, h](Vec p) { return segmentDistance(p, a, b) - h; },
            {std::min(a.x, b.x) - h, std::min(a.y, b.y) - h, std::max(a.x, b.x) + h, std::max(a.y, b.y) + h}};
}

// Lines through the points, `width` across, round joins and ends.
inline Shape polyline(std::vector<Vec> pts, double width, bool closed = false) {
    const double h = width * 0.5;
    Box box{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
    for (const Vec& v : pts) box = unite(box, {v.x, v.y, v.x, v.y});
    return {[pts, h, closed](Vec p) {
                double d = 1e30;
                const size_t n = pts.size();
                for (size_t i = 0; i + 1 < n; ++i) d = std::min(d, segmentDistance(p, pts[i], pts[i + 1]));
                if (closed && n > 2) d = std::min(d, segmentDistance(p, pts[n - 1], pts[0]));
                return d - h;
            },
            grow(box, h)};
}

// A filled polygon (any winding, may be concave; not self-crossing).
inline Shape polygon(std::vector<Vec> pts) {
    Box box{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
    for (const Vec& v : pts) box = unite(box, {v.x, v.y, v.x, v.y});
    return {[pts](Vec p) {
                const size_t n = pts.size();
                double d = dot(p - pts[0], p - pts[0]);
                bool inside = false;
                for (size_t i = 0, j = n - 1; i < n; j = i, ++i) {
                    const Vec e = pts[j] - pts[i];
                    const Vec w = p - pts[i];
                    const double ee = dot(e, e);
                    const double h = ee > 0.0 ? clamp01(dot(w, e) / ee) : 0.0;
                    const Vec b = w - e * h;
                    d = std::min(d, dot(b, b));
                    const bool c1 = p.y >= pts[i].y;
                    const bool c2 = p.y < pts[j].y;
                    const bool c3 = e.x * w.y > e.y * w.x;
                    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) inside = !inside;
                }
                return inside ? -std::sqrt(d) : std::sqrt(d);
            },
            box};
}

// A regular polygon or star: `n` points, alternating between the two radii
// when `inner` differs from `outer`, the first point at `startDeg`.
inline Shape star(Vec c, int n, double outer, double inner, double startDeg) {
    std::vector<Vec> pts;
    const bool isStar = inner != outer;
    const int count = isStar ? n * 2 : n;
    for (int i = 0; i < count; ++i) {
        const double r = (isStar && (i % 2 == 1)) ? inner : outer;
        pts.push_back(c + polar(startDeg + 360.0 * i / count, r));
    }
    return polygon(pts);
}

// A box with rounded corners, centre c, half sizes hw and hh.
inline Shape roundBox(Vec c, double hw, double hh, double radius) {
    return {[c, hw, hh, radius](Vec p) {
                const double qx = std::fabs(p.x - c.x) - hw + radius;
                const double qy = std::fabs(p.y - c.y) - hh + radius;
                const double ox = std::max(qx, 0.0);
                const double oy = std::max(qy, 0.0);
                return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0) - radius;
            },
            {c.x - hw, c.y - hh, c.x + hw, c.y + hh}};
}

// An arc band of radius r and the given width, from angle a0 to a1 degrees
// (clockwise on screen, a1 > a0), with round ends.
inline Shape arc(Vec c, double r, double width, double a0, double a1) {
    const double h = width * 0.5;
    const double mid = (a0 + a1) * 0.5 * kPi / 180.0;
    const double half = (a1 - a0) * 0.5 * kPi / 180.0;
    const Vec e0 = c + polar(a0, r);
    const Vec e1 = c + polar(a1, r);
    return {[c, r, h, mid, half, e0, e1](Vec p) {
                const Vec q = p - c;
                double ang = std::atan2(q.y, q.x) - mid;
                while (ang > kPi) ang -= 2.0 * kPi;
                while (ang < -kPi) ang += 2.0 * kPi;
                if (std::fabs(ang) <= half) return std::fabs(length(q) - r) - h;
                return std::min(length(p - e0), length(p - e1)) - h;
            },
            grow(disc(c, r).box, h)};
}

// ---------------------------------------------------------------------------
// Shape operations
// ---------------------------------------------------------------------------

inline Shape operator|(Shape a, Shape b) {
    const Box box = unite(a.box, b.box);
    return {[a = std::move(a.dist), b = std::move(b.dist)](Vec p) { return std::min(a(p), b(p)); }, box};
}

inline Shape unionOf(const std::vector<Shape>& parts) {
    Box box = parts[0].box;
    for (const Shape& s : parts) box = unite(box, s.box);
    return {[parts](Vec p) {
                double d = 1e30;
                for (const Shape& s : parts) {
                    if (p.x < s.box.x0 - 64 || p.x > s.box.x1 + 64 || p.y < s.box.y0 - 64 ||
                        p.y > s.box.y1 + 64) {
                        // Far from this part: its box bounds the distance well enough.
                        const double dx = std::max({s.box.x0 - p.x, 0.0, p.x - s.box.x1});
                        const double dy = std::max({s.box.y0 - p.y, 0.0, p.y - s.box.y1});
                        d = std::min(d, std::sqrt(dx * dx + dy * dy));
                        continue;
                    }
                    d = std::min(d, s(p));
                }
                return d;
            },
            box};
}

// a with b cut away.
inline Shape operator-(Shape a, Shape b) {
    const Box box = a.box;
    return {[a = std::move(a.dist), b = std::move(b.dist)](Vec p) { return std::max(a(p), -b(p)); }, box};
}

// Where a and b overlap.
inline Shape operator&(Shape a, Shape b) {
    const Box box{std::max(a.box.x0, b.box.x0), std::max(a.box.y0, b.box.y0), std::min(a.box.x1, b.box.x1),
                  std::min(a.box.y1, b.box.y1)};
    return {[a = std::move(a.dist), b = std::move(b.dist)](Vec p) { return std::max(a(p), b(p)); }, box};
}

// The shape grown outward by `by` pixels (shrunk for a negative value).
inline Shape offset(Shape s, double by) {
    const Box box = grow(s.box, std::max(by, 0.0));
    return {[d = std::move(s.dist), by](Vec p) { return d(p) - by; }, box};
}

// A union that melts the two shapes together over `k` pixels.
inline Shape smoothUnion(Shape a, Shape b, double k) {
    const Box box = unite(a.box, b.box);
    return {[a = std::move(a.dist), b = std::move(b.dist), k](Vec p) {
                const double da = a(p);
                const double db = b(p);
                const double h = clamp01(0.5 + 0.5 * (db - da) / k);
                return db + (da - db) * h - k * h * (1.0 - h);
            },
            box};
}

// ---------------------------------------------------------------------------
// Paints
// ---------------------------------------------------------------------------

inline Paint solid(Colour c) {
    return [c](Vec) { return c; };
}

// From c0 at p0 to c1 at p1, held beyond the ends.
inline Paint linear(Vec p0, Vec p1, Colour c0, Colour c1) {
    const Vec d = p1 - p0;
    const double dd = dot(d, d);
    return [=](Vec p) { return mix(c0, c1, clamp01(dot(p - p0, d) / dd)); };
}

// From c0 at the centre to c1 at radius r.
inline Paint radial(Vec c, double r, Colour c0, Colour c1) {
    return [=](Vec p) { return mix(c0, c1, clamp01(length(p - c) / r)); };
}

// ---------------------------------------------------------------------------
// Canvas
// ---------------------------------------------------------------------------

// Where the light of every picture comes from: the top left.
inline const Vec kToLight{-0.70710678118654752, -0.70710678118654752};

class Canvas {
public:
    Canvas(int w, int h) : width_(w), height_(h), px_(static_cast<size_t>(w) * h * 4, 0.0) {}

    int width() const { return width_; }
    int height() const { return height_; }

    // Lays colour c over the pixel, weighted by coverage (source over).
    void blend(int x, int y, Colour c, double coverage) {
        const double a = clamp01(c.a * coverage);
        if (a <= 0.0) return;
        double* p = &px_[(static_cast<size_t>(y) * width_ + x) * 4];
        const double k = 1.0 - a;
        p[0] = c.r * a + p[0] * k;
        p[1] = c.g * a + p[1] * k;
        p[2] = c.b * a + p[2] * k;
        p[3] = a + p[3] * k;
    }

    // Multiplies the pixel's alpha (and its premultiplied colour) by f.
    void scaleAlpha(int x, int y, double f) {
        double* p = &px_[(static_cast<size_t>(y) * width_ + x) * 4];
        for (int i = 0; i < 4; ++i) p[i] *= f;
    }

    double alphaAt(int x, int y) const { return px_[(static_cast<size_t>(y) * width_ + x) * 4 + 3]; }

    // Calls f(x, y, pixel centre) for every pixel whose centre lies in box.
    template <typename F>
    void forEach(Box box, F&& f) const {
        const int x0 = std::max(0, static_cast<int>(std::floor(box.x0 - 1.0)));
        const int y0 = std::max(0, static_cast<int>(std::floor(box.y0 - 1.0)));
        const int x1 = std::min(width_ - 1, static_cast<int>(std::ceil(box.x1 + 1.0)));
        const int y1 = std::min(height_ - 1, static_cast<int>(std::ceil(box.y1 + 1.0)));
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) f(x, y, Vec{x + 0.5, y + 0.5});
        }
    }

    Box bounds() const { return {0.0, 0.0, static_cast<double>(width_), static_cast<double>(height_)}; }

    // Straight 8-bit RGBA, rows top to bottom. With `bleed`, clear texels
    // next to coloured ones take their neighbours' colour (alpha stays 0) for
    // a few rings, so filtering at the edge of a picture blends toward the
    // edge's own colour rather than toward black.
    std::vector<uint8_t> toRgba8(bool bleed) const {
        const size_t n = static_cast<size_t>(width_) * height_;
        std::vector<uint8_t> out(n * 4, 0);
        std::vector<double> colour(n * 3, 0.0);
        std::vector<uint8_t> known(n, 0);
        for (size_t i = 0; i < n; ++i) {
            const double a = px_[i * 4 + 3];
            const int a8 = static_cast<int>(std::lround(clamp01(a) * 255.0));
            out[i * 4 + 3] = static_cast<uint8_t>(a8);
            if (a8 > 0) {
                for (int c = 0; c < 3; ++c) colour[i * 3 + c] = clamp01(px_[i * 4 + c] / a);
                known[i] = 1;
            }
        }
        if (bleed) {
            for (int pass = 0; pass < 4; ++pass) {
                std::vector<uint8_t> next = known;
                for (int y = 0; y < height_; ++y) {
                    for (int x = 0; x < width_; ++x) {
                        const size_t i = static_cast<size_t>(y) * width_ + x;
                        if (known[i]) continue;
                        double sum[3] = {0.0, 0.0, 0.0};
                        int count = 0;
                        for (int dy = -1; dy <= 1; ++dy) {
                            for (int dx = -1; dx <= 1; ++dx) {
                                const int nx = x + dx;
                                const int ny = y + dy;
                                if (nx < 0 || ny < 0 || nx >= width_ || ny >= height_) continue;
                                const size_t j = static_cast<size_t>(ny) * width_ + nx;
                                if (!known[j]) continue;
                                for (int c = 0; c < 3; ++c) sum[c] += colour[j * 3 + c];
                                ++count;
                            }
                        }
                        if (count == 0) continue;
                        for (int c = 0; c < 3; ++c) colour[i * 3 + c] = sum[c] / count;
                        next[i] = 1;
                    }
                }
                known = std::move(next);
            }
        }
        for (size_t i = 0; i < n; ++i) {
            if (!known[i]) continue;
            for (int c = 0; c < 3; ++c) {
                out[i * 4 + c] = static_cast<uint8_t>(std::lround(colour[i * 3 + c] * 255.0));
            }
        }
        return out;
    }

private:
    int width_;
    int height_;
    std::vector<double> px_;
};

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------

// Antialiased coverage of a pixel whose centre lies d pixels from the edge.
inline double coverage(double d) {
    return clamp01(0.5 - d);
}

inline void fill(Canvas& cv, const Shape& s, const Paint& paint) {
    cv.forEach(s.box, [&](int x, int y, Vec p) {
        const double cov = coverage(s(p));
        if (cov > 0.0) cv.blend(x, y, paint(p), cov);
    });
}

inline void fill(Canvas& cv, const Shape& s, Colour c) {
    fill(cv, s, solid(c));
}

// A soft halo around the shape: `strength` at its edge, fading to nothing
// `reach` pixels out, and nothing inside it. A strength below 0.5 keeps the
// halo out of the pictures' solid (collision) area.
inline void glow(Canvas& cv, const Shape& s, Colour c, double reach, double strength) {
    cv.forEach(grow(s.box, reach), [&](int x, int y, Vec p) {
        const double d = s(p);
        if (d <= -0.5 || d >= reach) return;
        const double t = 1.0 - std::max(d, 0.0) / reach;
        const double a = strength * t * t * (1.0 - coverage(d));
        cv.blend(x, y, c, a);
    });
}

// Outward normal of the shape's edge near p.
inline Vec normalAt(const Shape& s, Vec p) {
    const double e = 0.5;
    const Vec g{s({p.x + e, p.y}) - s({p.x - e, p.y}), s({p.x, p.y + e}) - s({p.x, p.y - e})};
    const double l = length(g);
    return l > 1e-9 ? g * (1.0 / l) : Vec{0.0, 0.0};
}

// How a lit body looks: its colour, the ink of its outline, and how the light
// shapes it.
struct BodyStyle {
    Colour base;                  // the body's own colour, lit side
    Colour ink = hex(0x0d1020);   // outline
    double line = 2.0;            // outline width, inside the shape
    double bevel = 4.0;           // width of the lit or shaded rim
    double bevelStrength = 0.55;  // how strongly the rim catches light; < 0 for a hollow
    double darkRim = 1.0;         // share of that strength with which the far rim darkens
    double shade = 0.45;          // darkening across the body, away from the light
    double shine = 0.0;           // a soft highlight toward the light (0 for none)
    Vec centre{0.0, 0.0};         // body centre, for the shading
    double extent = 20.0;         // body radius, for the shading
};

// An inked, lit body: the outline inside the shape's edge (so what is seen is
// exactly what is solid), a gradient from the lit to the shaded side, and a
// bevel whose top-left rim is bright and bottom-right rim dark.
inline void body(Canvas& cv, const Shape& s, const BodyStyle& st) {
    if (st.line > 0.0) fill(cv, s, st.ink);
    cv.forEach(s.box, [&](int x, int y, Vec p) {
        const double d = s(p) + st.line;
        const double cov = coverage(d);
        if (cov <= 0.0) return;
        const Vec rel = (p - st.centre) * (1.0 / st.extent);
        // -1 on the lit side, +1 on the far side.
        const double across = std::clamp(-dot(rel, kToLight), -1.0, 1.0);
        Colour c = st.base;
        if (across > 0.0) {
            c = darken(c, st.shade * across);
        } else {
            c = lighten(c, st.shade * 0.35 * -across);
        }
        const double depth = -d;
        if (depth < st.bevel && st.bevelStrength != 0.0) {
            // A negative strength lights the far rim: a hollow rather than a bump.
            const double k = 1.0 - depth / st.bevel;
            const double strength = std::fabs(st.bevelStrength);
            const double lit = dot(normalAt(s, p), kToLight) * (st.bevelStrength > 0.0 ? 1.0 : -1.0);
            c = lit > 0.0 ? lighten(c, strength * k * lit) : darken(c, strength * st.darkRim * k * -lit);
        }
        if (st.shine > 0.0) {
            const Vec hp = st.centre + kToLight * (st.extent * 0.45);
            const double h = 1.0 - clamp01(length(p - hp) / (st.extent * 0.6));
            c = lighten(c, st.shine * h * h);
        }
        cv.blend(x, y, c, cov);
    });
}

// Fades everything within `margin` pixels of the canvas border toward clear,
// so halos end before the picture does.
inline void fadeBorder(Canvas& cv, double margin) {
    for (int y = 0; y < cv.height(); ++y) {
        for (int x = 0; x < cv.width(); ++x) {
            const double d = std::min({x + 0.5, y + 0.5, cv.width() - x - 0.5, cv.height() - y - 0.5});
            if (d < margin) cv.scaleAlpha(x, y, smoothstep(0.0, margin, d));
        }
    }
}

}  // namespace raster
