// Flat-colour shapes painted into the frame: filled ovals with smooth edges,
// one-pixel lines and the clear, each on the rows it is handed (a band of
// the frame, or all of it), every row exactly as a walk over the whole frame
// would paint it. DrawOval, DrawLine and Cls (draw.cpp) work out what to
// paint; the recording (draw_record.cpp) hands it here.
//
// Features: an oval's inner span of each row in one call of the flat-colour
// kernel (vector lanes where there are any), only its edge pixels measured
// one by one; where there are SSE2 lanes, each row's lines and each edge
// pixel's share worked out two lines at a time with the plain loops' very
// operations, each row's lines a row ahead; a line's steps limited to the
// rows in hand when it runs down the rows; nothing allocated.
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

namespace {

// Where each of a row's kOvalLines lines crosses the ellipse, held to the
// frame's columns: left[k] to right[k], both 0 where line k misses it (or
// the frame); the bounds of those that cross, and how many do.
struct OvalRow {
    alignas(16) double left[kOvalLines];
    alignas(16) double right[kOvalLines];
    double outerLeft, innerLeft, innerRight, outerRight;  // over the lines that cross
    int crossing;
};

void crossRow(const Oval& oval, int py, double columns, OvalRow& row) {
    const double cx = oval.cx, cy = oval.cy, qa = oval.qa, qb = oval.qb, qc = oval.qc;
    const double half = 0.5 / qa;
#if defined(TROVIK_SSE2)
    // Two lines at a time, each lane the very operations of the plain loops
    // below (in the same order, so the same bits; the min and max lanes
    // take their operands in the order that std::min, std::max and
    // std::clamp break ties in, so that a line that is not a number leaves
    // the bounds alone as there). The bounds are gathered per lane, then
    // across the two.
    const __m128d zero = _mm_setzero_pd(), width = _mm_set1_pd(columns);
    __m128d outerLeft = width, innerLeft = zero, innerRight = width, outerRight = zero;
    int missing = 0;
    for (int k = 0; k < kOvalLines; k += 2) {
        const __m128d offset = _mm_set_pd((k + 1.5) / kOvalLines, (k + 0.5) / kOvalLines);
        const __m128d dy = _mm_sub_pd(_mm_add_pd(_mm_set1_pd(py), offset), _mm_set1_pd(cy));
        const __m128d b = _mm_mul_pd(_mm_set1_pd(qb), dy);
        const __m128d c = _mm_sub_pd(_mm_mul_pd(_mm_mul_pd(_mm_set1_pd(qc), dy), dy), _mm_set1_pd(1.0));
        const __m128d disc =
            _mm_sub_pd(_mm_mul_pd(b, b), _mm_mul_pd(_mm_mul_pd(_mm_set1_pd(4.0), _mm_set1_pd(qa)), c));
        const __m128d root = _mm_sqrt_pd(_mm_max_pd(zero, disc));
        const __m128d minusB = _mm_xor_pd(b, _mm_set1_pd(-0.0));
        const __m128d l = _mm_min_pd(
            width, _mm_max_pd(zero, _mm_add_pd(_mm_set1_pd(cx),
                                               _mm_mul_pd(_mm_sub_pd(minusB, root), _mm_set1_pd(half)))));
        const __m128d r = _mm_min_pd(
            width, _mm_max_pd(zero, _mm_add_pd(_mm_set1_pd(cx),
                                               _mm_mul_pd(_mm_add_pd(minusB, root), _mm_set1_pd(half)))));
        const __m128d miss = _mm_or_pd(_mm_cmple_pd(disc, zero), _mm_cmpge_pd(l, r));
        const __m128d left = _mm_andnot_pd(miss, l), right = _mm_andnot_pd(miss, r);
        _mm_store_pd(row.left + k, left);
        _mm_store_pd(row.right + k, right);
        const int missed = _mm_movemask_pd(miss);
        missing += (missed & 1) + (missed >> 1);
        // A line that misses stands in with a bound that changes nothing.
        const __m128d leftOrWidth = _mm_or_pd(_mm_and_pd(miss, width), left);
        const __m128d rightOrWidth = _mm_or_pd(_mm_and_pd(miss, width), right);
        outerLeft = _mm_min_pd(leftOrWidth, outerLeft), innerLeft = _mm_max_pd(left, innerLeft);
        innerRight = _mm_min_pd(rightOrWidth, innerRight), outerRight = _mm_max_pd(right, outerRight);
    }
    auto lanes = [](__m128d both, auto pick) {
        return pick(_mm_cvtsd_f64(both), _mm_cvtsd_f64(_mm_unpackhi_pd(both, both)));
    };
    auto lower = [](double a, double b) { return std::min(a, b); };
    auto higher = [](double a, double b) { return std::max(a, b); };
    row.outerLeft = lanes(outerLeft, lower), row.innerLeft = lanes(innerLeft, higher);
    row.innerRight = lanes(innerRight, lower), row.outerRight = lanes(outerRight, higher);
    row.crossing = kOvalLines - missing;
#else
    double disc[kOvalLines];
    for (int k = 0; k < kOvalLines; ++k) {
        const double dy = py + (k + 0.5) / kOvalLines - cy;
        const double b = qb * dy, c = qc * dy * dy - 1.0;
        disc[k] = b * b - 4.0 * qa * c;
        const double root = std::sqrt(std::max(disc[k], 0.0));
        row.left[k] = std::clamp(cx + (-b - root) * half, 0.0, columns);
        row.right[k] = std::clamp(cx + (-b + root) * half, 0.0, columns);
    }
    row.outerLeft = columns, row.innerLeft = 0.0, row.innerRight = columns, row.outerRight = 0.0;
    row.crossing = 0;
    for (int k = 0; k < kOvalLines; ++k) {
        if (disc[k] <= 0 || row.left[k] >= row.right[k]) {
            row.left[k] = row.right[k] = 0.0;  // this line misses the ellipse (or the framebuffer)
            continue;
        }
        ++row.crossing;
        row.outerLeft = std::min(row.outerLeft, row.left[k]);
        row.innerLeft = std::max(row.innerLeft, row.left[k]);
        row.innerRight = std::min(row.innerRight, row.right[k]);
        row.outerRight = std::max(row.outerRight, row.right[k]);
    }
#endif
}

// floor and ceil of a column position, which lies between 0 and the frame's
// width: the same values without a call into libm, a row's edges being found
// four times a row.
inline int floorOf(double x) {
    return static_cast<int>(x);
}
inline int ceilingOf(double x) {
    const int whole = static_cast<int>(x);
    return whole < x ? whole + 1 : whole;
}

// The share of pixel `column` that the row's lines cover, in 256ths.
std::uint32_t coverage(const OvalRow& row, int column) {
#if defined(TROVIK_SSE2)
    // As the plain sums below: lanes 0 and 1 hold sums 0 and 1, then 2 and
    // 3, each the line k plus the line k + 4.
    const __m128d from = _mm_set1_pd(1.0 * column), to = _mm_set1_pd(column + 1.0), zero = _mm_setzero_pd();
    auto inside = [&](int k) {
        const __m128d l = _mm_load_pd(row.left + k), r = _mm_load_pd(row.right + k);
        return _mm_max_pd(_mm_sub_pd(_mm_min_pd(to, r), _mm_max_pd(from, l)), zero);
    };
    const __m128d sums01 = _mm_add_pd(inside(0), inside(4));
    const __m128d sums23 = _mm_add_pd(inside(2), inside(6));
    const __m128d pairs = _mm_add_pd(_mm_unpacklo_pd(sums01, sums23), _mm_unpackhi_pd(sums01, sums23));
    const double sum = _mm_cvtsd_f64(pairs) + _mm_cvtsd_f64(_mm_unpackhi_pd(pairs, pairs));
#else
    // Four sums, so the adds need not wait on one another.
    double inside[4] = {0.0, 0.0, 0.0, 0.0};
    for (int k = 0; k < kOvalLines; ++k) {
        inside[k % 4] +=
            std::max(0.0, std::min(row.right[k], column + 1.0) - std::max(row.left[k], 1.0 * column));
    }
    const double sum = (inside[0] + inside[1]) + (inside[2] + inside[3]);
#endif
    return static_cast<std::uint32_t>(sum * (256.0 / kOvalLines) + 0.5);
}

}  // namespace

// Smooth edges that never leave the ellipse: a pixel takes the share of its
// area that lies inside, measured on kOvalLines lines across its row (exact
// along each line). Between the edges every line that crosses the row covers
// the pixel whole, so there the share is the same for all.
void fillOval(const Oval& oval, const Fill& fill, Rows rows) {
    Framebuffer& fb = canvas();
    const double columns = fb.width;
    const Rows covered = commonRows(ovalRows(oval, fb.height), rows);
    // Each row's lines are found a row ahead, so that their square roots
    // are under way while the row before is painted.
    OvalRow rowsInHand[2];
    if (!covered.empty()) crossRow(oval, covered.first, columns, rowsInHand[0]);
    for (int py = covered.first; py < covered.last; ++py) {
        const OvalRow& row = rowsInHand[(py - covered.first) & 1];
        if (py + 1 < covered.last) crossRow(oval, py + 1, columns, rowsInHand[(py + 1 - covered.first) & 1]);
        if (row.crossing == 0) continue;
        std::uint32_t* pixels = fb.row(py);
        const int edge0 = floorOf(row.outerLeft);
        const int edge1 = std::min(ceilingOf(row.outerRight), fb.width);
        int middle0 = ceilingOf(row.innerLeft), middle1 = floorOf(row.innerRight);
        if (middle0 < middle1) {
            const auto share = static_cast<std::uint32_t>(row.crossing * 256 / kOvalLines);
            fillSpan(pixels + middle0, middle1 - middle0, share == 256 ? fill : partOfFill(fill, share));
        } else {
            middle0 = middle1 = edge1;  // no middle: every column is an edge
        }
        auto edges = [&](int from, int to) {
            for (int column = from; column < to; ++column) {
                const std::uint32_t coverage256 = coverage(row, column);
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
