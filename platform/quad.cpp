// Where a picture lands on the screen and which pixels it covers: the one
// placement and the one row walk that drawing (draw.cpp, draw_picture.cpp)
// and the picture test (collide.cpp) share, so the pixels a player sees a
// picture cover are exactly the pixels that collide.
//
// Features: angles in degrees with exact quarter turns, a rectangle placed by
// its handle under a scale and a rotation, with placements that cannot cover
// a pixel (zero scale, huge or non-finite positions) left empty, and the walk
// over a placed rectangle's rows, each row's edge points worked out from
// their edges' corners, so that a walk may start at any row. Nothing is
// clipped here: callers clip.
//
// Relies on: raster.h (the declarations, and the drawing state in force for
// placeImage; draw.cpp).
#include <algorithm>
#include <cmath>
#include <utility>

#include "raster.h"

namespace platform_internal {

namespace {
constexpr double kPi = 3.14159265358979323846;
}  // namespace

void sinCosDegrees(double degrees, double& sine, double& cosine) {
    double turn = std::fmod(degrees, 360.0);
    if (turn < 0) turn += 360.0;
    if (turn == 0.0) {
        sine = 0.0, cosine = 1.0;
    } else if (turn == 90.0) {
        sine = 1.0, cosine = 0.0;
    } else if (turn == 180.0) {
        sine = 0.0, cosine = -1.0;
    } else if (turn == 270.0) {
        sine = -1.0, cosine = 0.0;
    } else {
        const double radians = degrees * (kPi / 180.0);
        sine = std::sin(radians);
        cosine = std::cos(radians);
    }
}

// ---------------------------------------------------------------------------
// Placement
// ---------------------------------------------------------------------------

Quad placeQuad(double w, double h, double hx, double hy, double x, double y, double sx, double sy,
               double sine, double cosine) {
    Quad quad;
    if (!(w > 0) || !(h > 0) || sx == 0 || sy == 0) return quad;
    const double ax = sx * cosine, ay = sx * sine;   // the picture's x axis on screen
    const double bx = -sy * sine, by = sy * cosine;  // its y axis
    const double us[4] = {0, w, w, 0};
    const double vs[4] = {0, 0, h, h};
    for (int i = 0; i < 4; ++i) {
        const double dx = us[i] - hx, dy = vs[i] - hy;
        QuadCorner& corner = quad.corner[i];
        corner.x = x + dx * ax + dy * bx;
        corner.y = y + dx * ay + dy * by;
        corner.u = us[i];
        corner.v = vs[i];
        // Also false for NaN.
        if (!(std::fabs(corner.x) <= kPlacementLimit && std::fabs(corner.y) <= kPlacementLimit))
            return Quad{};
    }
    quad.empty = false;
    return quad;
}

Quad placeImage(const Image& image, double x, double y) {
    const DrawState& s = drawState();
    return placeQuad(image.width, image.height, image.handleX, image.handleY, x, y, s.scaleX, s.scaleY,
                     s.sine, s.cosine);
}

Rows quadRows(const Quad& quad, int height) {
    if (quad.empty) return {};
    double top = quad.corner[0].y, bottom = top;
    for (const QuadCorner& corner : quad.corner) {
        top = std::min(top, corner.y);
        bottom = std::max(bottom, corner.y);
    }
    // As QuadScan counts them: from the truncated y of the top corner to that
    // of the bottom one.
    return {std::max(static_cast<int>(top), 0), std::min(static_cast<int>(bottom), height)};
}

// ---------------------------------------------------------------------------
// The row walk
// ---------------------------------------------------------------------------

QuadScan::QuadScan(const Quad& quad) {
    if (quad.empty) return;
    int topCorner = 0, bottomCorner = 0;
    for (int i = 1; i < 4; ++i) {
        if (quad.corner[i].y < quad.corner[topCorner].y) topCorner = i;
        if (quad.corner[i].y > quad.corner[bottomCorner].y) bottomCorner = i;
    }
    // The two ways round the quad from its top corner to its bottom one.
    buildChain(quad, topCorner, bottomCorner, 1, a_);
    buildChain(quad, topCorner, bottomCorner, 3, b_);
    if (a_.count == 0 || b_.count == 0) return;
    top_ = static_cast<int>(quad.corner[topCorner].y);
    bottom_ = static_cast<int>(quad.corner[bottomCorner].y);
}

void QuadScan::buildChain(const Quad& quad, int from, int to, int direction, Chain& chain) {
    for (int i = from; i != to;) {
        const int j = (i + direction) & 3;
        const QuadCorner& p = quad.corner[i];
        const QuadCorner& q = quad.corner[j];
        const int firstRow = static_cast<int>(p.y);
        const int rows = static_cast<int>(q.y) - firstRow;
        if (rows > 0) {
            Edge& edge = chain.edge[chain.count++];
            edge.firstRow = firstRow;
            edge.rows = rows;
            edge.x = p.x, edge.u = p.u, edge.v = p.v;
            edge.dx = (q.x - p.x) / rows;
            edge.du = (q.u - p.u) / rows;
            edge.dv = (q.v - p.v) / rows;
        }
        i = j;
    }
}

void QuadScan::pointOn(Chain& chain, int y, double& x, double& u, double& v) {
    while (chain.current + 1 < chain.count &&
           y >= chain.edge[chain.current].firstRow + chain.edge[chain.current].rows) {
        ++chain.current;
    }
    const Edge& edge = chain.edge[chain.current];
    const double steps = (y - edge.firstRow) + 0.5;
    x = edge.x + steps * edge.dx;
    u = edge.u + steps * edge.du;
    v = edge.v + steps * edge.dv;
}

QuadRow QuadScan::row(int y) {
    QuadRow row;
    row.y = y;
    double xa, ua, va, xb, ub, vb;
    pointOn(a_, y, xa, ua, va);
    pointOn(b_, y, xb, ub, vb);
    if (xb < xa) {
        std::swap(xa, xb);
        std::swap(ua, ub);
        std::swap(va, vb);
    }
    row.xL = xa, row.uL = ua, row.vL = va;
    row.x0 = static_cast<int>(xa);
    row.x1 = static_cast<int>(xb);
    if (xb > xa) {
        const double perColumn = 1.0 / (xb - xa);
        row.du = (ub - ua) * perColumn;
        row.dv = (vb - va) * perColumn;
    }
    return row;
}

}  // namespace platform_internal
