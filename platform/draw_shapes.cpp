// Flat-colour shapes painted into the frame: filled ovals with smooth edges,
// one-pixel lines and the clear, each on the rows it is handed (a band of
// the frame, or all of it), every row exactly as a walk over the whole frame
// would paint it. DrawOval, DrawLine and Cls (draw.cpp) work out what to
// paint; the recording (draw_record.cpp) hands it here.
//
// Features: an oval's inner span of each row in one call of the flat-colour
// kernel (vector lanes where there are any), only its edge pixels measured
// one by one; a line's steps limited to the rows in hand when it runs down
// the rows; nothing allocated.
//
// Relies on: raster.h (the shapes), blend.h (Fill, fillSpan), internal.h (the
// frame being drawn, canvas).
#include <algorithm>
#include <cmath>

#include "blend.h"
#include "internal.h"
#include "raster.h"

namespace platform_internal {

namespace {

// How finely an oval's edge is measured: each pixel row is cut into this
// many lines, and along each line the ellipse's span is exact. Eight give
// even the flattest stretch of edge nine shades, for eight square roots a
// row.
constexpr int kOvalLines = 8;

// The flat fill at a share of its alpha (coverage in 256ths, 0 to 256).
Fill partOfFill(const Fill& fill, std::uint32_t coverage256) {
    Fill part;
    part.red = static_cast<std::uint32_t>((std::uint64_t{fill.red} * coverage256) >> 8);
    part.green = static_cast<std::uint32_t>((std::uint64_t{fill.green} * coverage256) >> 8);
    part.blue = static_cast<std::uint32_t>((std::uint64_t{fill.blue} * coverage256) >> 8);
    part.keep = 65536u - static_cast<std::uint32_t>((std::uint64_t{65536u - fill.keep} * coverage256) >> 8);
    return part;
}

}  // namespace

// ---------------------------------------------------------------------------
// Ovals
// ---------------------------------------------------------------------------

Rows ovalRows(const Oval& oval, int height) {
    const double top = std::max(std::floor(oval.cy - oval.reachY), 0.0);
    const double bottom = std::min(std::ceil(oval.cy + oval.reachY), static_cast<double>(height));
    if (!(top < bottom)) return {};
    return {static_cast<int>(top), static_cast<int>(bottom)};
}

// Smooth edges that never leave the ellipse: a pixel takes the share of its
// area that lies inside, measured on kOvalLines lines across its row (exact
// along each line). Between the edges every line that crosses the row covers
// the pixel whole, so there the share is the same for all.
void fillOval(const Oval& oval, const Fill& fill, Rows rows) {
    Framebuffer& fb = canvas();
    const double cx = oval.cx, cy = oval.cy, qa = oval.qa, qb = oval.qb, qc = oval.qc;
    const double columns = fb.width, half = 0.5 / qa;
    const Rows covered = commonRows(ovalRows(oval, fb.height), rows);
    double left[kOvalLines], right[kOvalLines];
    for (int py = covered.first; py < covered.last; ++py) {
        double outerLeft = columns, innerLeft = 0.0, innerRight = columns, outerRight = 0.0;
        int crossing = 0;
        for (int k = 0; k < kOvalLines; ++k) {
            const double dy = py + (k + 0.5) / kOvalLines - cy;
            const double b = qb * dy, c = qc * dy * dy - 1.0;
            const double disc = b * b - 4.0 * qa * c;
            const double root = std::sqrt(std::max(disc, 0.0));
            left[k] = std::clamp(cx + (-b - root) * half, 0.0, columns);
            right[k] = std::clamp(cx + (-b + root) * half, 0.0, columns);
            if (disc <= 0 || left[k] >= right[k]) {
                left[k] = right[k] = 0.0;  // this line misses the ellipse (or the framebuffer)
                continue;
            }
            ++crossing;
            outerLeft = std::min(outerLeft, left[k]), innerLeft = std::max(innerLeft, left[k]);
            innerRight = std::min(innerRight, right[k]), outerRight = std::max(outerRight, right[k]);
        }
        if (crossing == 0) continue;
        std::uint32_t* pixels = fb.row(py);
        const int edge0 = static_cast<int>(std::floor(outerLeft));
        const int edge1 = static_cast<int>(std::min(std::ceil(outerRight), columns));
        int middle0 = static_cast<int>(std::ceil(innerLeft)),
            middle1 = static_cast<int>(std::floor(innerRight));
        if (middle0 < middle1) {
            const auto share = static_cast<std::uint32_t>(crossing * 256 / kOvalLines);
            fillSpan(pixels + middle0, middle1 - middle0, share == 256 ? fill : partOfFill(fill, share));
        } else {
            middle0 = middle1 = edge1;  // no middle: every column is an edge
        }
        auto edges = [&](int from, int to) {
            for (int column = from; column < to; ++column) {
                // Four sums, so the adds need not wait on one another.
                double inside[4] = {0.0, 0.0, 0.0, 0.0};
                for (int k = 0; k < kOvalLines; ++k) {
                    inside[k % 4] +=
                        std::max(0.0, std::min(right[k], column + 1.0) - std::max(left[k], 1.0 * column));
                }
                const double sum = (inside[0] + inside[1]) + (inside[2] + inside[3]);
                const auto coverage256 = static_cast<std::uint32_t>(sum * (256.0 / kOvalLines) + 0.5);
                if (coverage256 > 0) fillSpan(pixels + column, 1, partOfFill(fill, coverage256));
            }
        };
        edges(edge0, middle0);
        edges(middle1, edge1);
    }
}

// ---------------------------------------------------------------------------
// Lines
// ---------------------------------------------------------------------------

std::int64_t PixelLine::minorAt(std::int64_t k) const {
    return static_cast<std::int64_t>(std::floor(minor0 + k * minorStep + 0.5));
}

Rows lineRows(const PixelLine& line, int height) {
    if (line.first > line.last) return {};
    std::int64_t top, bottom;
    if (line.alongX) {
        // Across the line the pixels move one way only: its ends bound them.
        top = line.minorAt(line.first), bottom = line.minorAt(line.last);
    } else {
        top = line.major0 + line.direction * line.first, bottom = line.major0 + line.direction * line.last;
    }
    if (top > bottom) std::swap(top, bottom);
    return {static_cast<int>(std::max<std::int64_t>(top, 0)),
            static_cast<int>(std::min<std::int64_t>(bottom + 1, height))};
}

void drawPixelLine(const PixelLine& line, const Fill& fill, Rows rows) {
    Framebuffer& fb = canvas();
    auto plot = [&](std::int64_t x, std::int64_t y) {
        if (x < 0 || x >= fb.width || y < rows.first || y >= rows.last) return;
        fillSpan(fb.row(static_cast<int>(y)) + x, 1, fill);
    };
    std::int64_t first = line.first, last = line.last;
    if (!line.alongX) {
        // Down the rows: only the steps on the rows in hand.
        const std::int64_t toFirst = rows.first - line.major0, toLast = rows.last - 1 - line.major0;
        if (line.direction > 0) {
            first = std::max(first, toFirst), last = std::min(last, toLast);
        } else {
            first = std::max(first, -toLast), last = std::min(last, -toFirst);
        }
    }
    for (std::int64_t k = first; k <= last; ++k) {
        const std::int64_t major = line.major0 + line.direction * k;
        const std::int64_t minor = line.minorAt(k);
        if (line.alongX) {
            plot(major, minor);
        } else {
            plot(minor, major);
        }
    }
}

// ---------------------------------------------------------------------------
// The clear
// ---------------------------------------------------------------------------

void clearRows(std::uint32_t colour, Rows rows) {
    Framebuffer& fb = canvas();
    for (int y = rows.first; y < rows.last; ++y) std::fill_n(fb.row(y), fb.width, colour);
}

}  // namespace platform_internal
