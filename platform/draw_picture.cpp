// A placed picture painted into the frame, row by row: what DrawImage and
// DrawText hand over once they have placed a picture or a glyph, painted on
// the rows of the frame it is handed (a band, or all the rows it covers).
//
// Features: the quad's rows walked with QuadScan and clipped to those rows
// and the frame's columns;
// on each row, only the columns whose samples can reach the picture's
// footprint (the box outside which it is clear), so a spark's or a sprite's
// clear margins cost nothing. Three ways to sample: an unscaled, unturned
// picture straight from its rows, skipping the clear runs and copying the
// solid ones that its run table marks; nearest texels (unfiltered pictures,
// the solid and masked blend modes, glyphs); bilinear smoothing, in one pass
// with the blending in the vector kernels where there are any (an inner run
// without clamping, the few pixels past the picture's edge one by one), else
// sampled into a row buffer (one for each painting thread) and blended.
// Every row is painted from its own place in the walk and in the picture, so
// a band paints its rows exactly as the whole frame's walk would. Nothing is
// allocated per draw.
//
// Relies on: raster.h (QuadScan, the picture's premultiplied copy, run
// table, footprint and clear map), blend.h and blend_sse2.h (the kernels),
// internal.h (the frame being drawn, canvas).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "blend.h"
#include "blend_sse2.h"
#include "internal.h"
#include "raster.h"
#include "test_hooks.h"

namespace platform_internal {

namespace {

// Tests only: false draws clear areas of smoothed pictures like the rest
// (skipClearCells).
bool clearCellsSkipped = true;

// One row of sampled texels, as wide as the framebuffer: one for each thread
// that paints.
std::vector<std::uint32_t>& rowBuffer() {
    thread_local std::vector<std::uint32_t> buffer(headless::kWidth);
    return buffer;
}

// A picture coordinate in 16.16 fixed point, held to a range that stepping
// across a whole row can never overflow (only the pointed tips of thin
// quads reach it, and those clamp to the picture's edge anyway).
inline std::int64_t toFixed(double value) {
    const double held = std::clamp(value, -16777216.0, 16777216.0) * 65536.0 + 0.5;
    const auto whole = static_cast<std::int64_t>(held);
    return whole > held ? whole - 1 : whole;  // rounded half up, without a call into libm
}

// ---------------------------------------------------------------------------
// The columns that can show
// ---------------------------------------------------------------------------

// A run of a row's columns: first (included) to last (excluded).
struct Run {
    int first = 0, last = 0;
    bool empty() const { return first >= last; }
};

// The columns k, 0 <= k < n, where x0 + k dx (16.16 fixed point) lies in
// [low, high), when the row's two ends do not both lie there. The coordinate
// moves one way along the row, so the columns form one run; each end is
// estimated in floating point, then settled exactly.
Run partRun(int n, std::int64_t x0, std::int64_t dx, std::int64_t low, std::int64_t high) {
    if (n <= 0 || dx == 0) return {};
    // The first column where `past` holds; it holds from there to the row's end.
    auto firstWhere = [&](double estimate, auto past) {
        int k = static_cast<int>(std::clamp(estimate, 0.0, static_cast<double>(n)));
        while (k > 0 && past(k - 1)) --k;
        while (k < n && !past(k)) ++k;
        return k;
    };
    const double perColumn = 1.0 / static_cast<double>(dx);
    const double toLow = (static_cast<double>(low) - static_cast<double>(x0)) * perColumn;
    const double toHigh = (static_cast<double>(high) - static_cast<double>(x0)) * perColumn;
    Run run;
    if (dx > 0) {
        run.first = firstWhere(toLow, [&](int k) { return x0 + k * dx >= low; });
        run.last = firstWhere(toHigh, [&](int k) { return x0 + k * dx >= high; });
    } else {
        run.first = firstWhere(toHigh, [&](int k) { return x0 + k * dx < high; });
        run.last = firstWhere(toLow, [&](int k) { return x0 + k * dx < low; });
    }
    run.last = std::max(run.last, run.first);
    return run;
}

// The columns k, 0 <= k < n, where x0 + k dx lies in [low, high).
inline Run insideRun(int n, std::int64_t x0, std::int64_t dx, std::int64_t low, std::int64_t high) {
    const std::int64_t x1 = x0 + (n - 1) * dx;
    // Nearly every row of a big picture: both ends inside, so all of it is.
    if (n > 0 && x0 >= low && x0 < high && x1 >= low && x1 < high) return {0, n};
    return partRun(n, x0, dx, low, high);
}

Run overlap(Run a, Run b) {
    const Run both{std::max(a.first, b.first), std::min(a.last, b.last)};
    return both.empty() ? Run{} : both;
}

// Where a picture's samples can read a texel that is not clear: u from lowU
// up to highU and v from lowV up to highV (16.16), worked out once a draw
// from the footprint. A sample at (u, v) reads texel columns floor(u) to
// floor(u) + reach, held to the picture (and rows alike), so a footprint
// reaching the picture's edge takes in everything beyond that edge.
// Everywhere else the screen stays as it is.
struct Showing {
    bool everywhere = true;
    std::int64_t lowU = 0, highU = 0, lowV = 0, highV = 0;
};

Showing showingOf(const Image& image, const TexelBox& box, int reach) {
    constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::max();
    auto low = [&](int from) { return from == 0 ? -kNone : static_cast<std::int64_t>(from - reach) << 16; };
    auto high = [&](int to, int size) { return to == size ? kNone : static_cast<std::int64_t>(to) << 16; };
    Showing showing;
    showing.everywhere =
        box.left == 0 && box.top == 0 && box.right == image.width && box.bottom == image.height;
    showing.lowU = low(box.left), showing.highU = high(box.right, image.width);
    showing.lowV = low(box.top), showing.highV = high(box.bottom, image.height);
    return showing;
}

// The columns of a row whose samples can show.
inline Run showingRun(int n, const Showing& showing, std::int64_t u, std::int64_t v, std::int64_t du,
                      std::int64_t dv) {
    if (showing.everywhere) return {0, n};
    // The rows first: a screen row that samples only above or below the
    // footprint ends here.
    const Run level = insideRun(n, v, dv, showing.lowV, showing.highV);
    return level.empty() ? level : overlap(level, insideRun(n, u, du, showing.lowU, showing.highU));
}

// ---------------------------------------------------------------------------
// Rows
// ---------------------------------------------------------------------------

// The texel at (i, j) as the solid or masked blend modes see it (opaque, or
// clear where masked): the picture's colour as its premultiplied pixels keep
// it, which is exact where it is opaque, within a step where translucent, and
// black where clear.
inline std::uint32_t straightTexel(const Image& image, int i, int j, Texels texels) {
    const std::uint32_t p = premultipliedRow(image, j)[i];
    const std::uint32_t a = p >> 24;
    if (texels == Texels::kMasked && a < 128) return 0;
    if (a == 255 || a == 0) return 0xFF000000u | p;
    auto channel = [&](int shift) {
        return std::min<std::uint32_t>(255, (((p >> shift) & 255) * 255 + a / 2) / a);
    };
    return 0xFF000000u | (channel(16) << 16) | (channel(8) << 8) | channel(0);
}

// Nearest texels for n columns; false when every one of them is clear.
bool sampleNearest(std::uint32_t* out, int n, const Image& image, Texels texels, std::int64_t u,
                   std::int64_t v, std::int64_t du, std::int64_t dv) {
    const int w = image.width, h = image.height;
    std::uint32_t any = 0;
    for (int k = 0; k < n; ++k, u += du, v += dv) {
        const int i = clampTexel(u >> 16, w);
        const int j = clampTexel(v >> 16, h);
        const std::uint32_t s =
            texels == Texels::kBlended ? premultipliedRow(image, j)[i] : straightTexel(image, i, j, texels);
        out[k] = s;
        any |= s;
    }
    return any != 0;
}

#if defined(TROVIK_SSE2)
// A smoothed picture row laid straight onto n screen pixels (u, v already
// moved half a texel back so that texel centres sit on whole numbers). Only
// the columns whose samples can show are drawn. Where all four texels of a
// pixel lie inside the bordered copy (nearly everywhere), the inner run goes
// without clamping, positions stepping in one register; the few pixels past
// the picture's edge go one by one.
void drawBilinearRow(std::uint32_t* dst, int n, const Image& image, const Showing& showing, std::int64_t u,
                     std::int64_t v, std::int64_t du, std::int64_t dv, const Paint& paint) {
    const Run shows = showingRun(n, showing, u, v, du, dv);
    if (shows.empty()) return;
    // In the bordered copy texel i sits at i + 1: both texels of a pair are
    // there for every i from -1 to the width - 1.
    constexpr std::int64_t kBorder = 65536;
    Run inside = overlap(shows, overlap(insideRun(n, u, du, -kBorder, std::int64_t{image.width} << 16),
                                        insideRun(n, v, dv, -kBorder, std::int64_t{image.height} << 16)));
    // Steps too big for 32-bit lanes (four of them at a time) only happen on a
    // row a pixel or two wide.
    constexpr std::int64_t kLaneStep = std::int64_t{1} << 28;
    if (inside.empty() || du >= kLaneStep || du <= -kLaneStep || dv >= kLaneStep || dv <= -kLaneStep) {
        inside = {shows.last, shows.last};
    }
    for (int k = shows.first; k < inside.first; ++k)
        smoothPixel(dst + k, image, u + k * du, v + k * dv, paint);
    if (!inside.empty()) {
        SmoothRun run{dst,
                      inside.first,
                      inside.last,
                      image.premultiplied.data(),
                      static_cast<std::size_t>(premultipliedStride(image)),
                      u + kBorder + inside.first * du,
                      v + kBorder + inside.first * dv,
                      du,
                      dv};
        if (clearCellsSkipped && std::abs(du) <= kBorder && std::abs(dv) <= kBorder) {
            run.clear = image.clearMap.data();
            run.clearStride = static_cast<std::size_t>(clearMapStride(image));
        }
        smoothRun(run, paint);
    }
    for (int k = inside.last; k < shows.last; ++k) smoothPixel(dst + k, image, u + k * du, v + k * dv, paint);
}
#endif

// An unscaled, unturned picture row: texel i + k on column c0 + k, straight
// from the picture, its clear runs skipped and its solid runs copied.
void drawExactRow(std::uint32_t* dst, const Image& image, const QuadRow& row, int c0, int c1,
                  const Paint& paint) {
    const int w = image.width;
    const int j = clampTexel(static_cast<std::int64_t>(std::floor(row.vAt(c0))), image.height);
    const std::uint32_t* src = premultipliedRow(image, j);
    std::int64_t i = static_cast<std::int64_t>(std::floor(row.uAt(c0)));
    int n = c1 - c0;
    // A column whose centre falls just outside the picture takes the edge
    // texel (at most one at each end).
    while (n > 0 && i < 0) {
        blendTexels(dst++, src, 1, paint);
        ++i;
        --n;
    }
    const int inside = i >= w ? 0 : static_cast<int>(std::min<std::int64_t>(n, w - i));
    const int first = static_cast<int>(std::min<std::int64_t>(i, w));
    const int last = first + inside;
    const std::uint32_t* runs = image.runs.data();
    int start = 0;
    for (std::uint32_t k = image.runStart[j]; k < image.runStart[j + 1] && start < last; ++k) {
        const int end = static_cast<int>(runEnd(runs[k]));
        const int lo = std::max(start, first), hi = std::min(end, last);
        start = end;
        if (lo >= hi) continue;
        std::uint32_t* out = dst + (lo - first);
        switch (runKind(runs[k])) {
            case kRunClear:
                break;
            case kRunSolid:
                if (paint.plain) {
                    copySolid(out, src + lo, hi - lo);
                } else {
                    blendPainted(out, src + lo, hi - lo, paint);
                }
                break;
            case kRunMixed:
                blendTexels(out, src + lo, hi - lo, paint);
                break;
        }
    }
    dst += inside;
    n -= inside;
    for (; n > 0; --n) blendTexels(dst++, src + w - 1, 1, paint);
}

}  // namespace

void skipClearCells(bool allowed) {
    clearCellsSkipped = allowed;
}

void drawQuad(const Image& image, const Quad& quad, Sampling sampling, Texels texels, const Paint& paint,
              Rows rows) {
    Framebuffer& fb = canvas();
    const int width = fb.width;
    if (quad.empty || !fb.ready()) return;
    // Blended pictures show only where their footprint reaches (a clear one
    // nowhere); solid and masked ones draw every texel.
    TexelBox box{0, 0, image.width, image.height};
    if (texels == Texels::kBlended) box = image.footprint;
    if (box.left >= box.right) return;
    const Showing showing = showingOf(image, box, sampling == Sampling::kBilinear ? 1 : 0);
    std::vector<std::uint32_t>& buffer = rowBuffer();
    if (buffer.size() < static_cast<std::size_t>(width)) buffer.resize(width);
    QuadScan scan(quad);
    const int y0 = std::max(scan.top(), rows.first), y1 = std::min(scan.bottom(), rows.last);
    for (int y = y0; y < y1; ++y) {
        const QuadRow row = scan.row(y);
        const int c0 = std::max(row.x0, 0), c1 = std::min(row.x1, width);
        if (c0 >= c1) continue;
        std::uint32_t* dst = fb.row(y) + c0;
        const int n = c1 - c0;
        switch (sampling) {
            case Sampling::kExact:
                drawExactRow(dst, image, row, c0, c1, paint);
                break;
            case Sampling::kNearest: {
                const std::int64_t u = toFixed(row.uAt(c0)), v = toFixed(row.vAt(c0));
                const std::int64_t du = toFixed(row.du), dv = toFixed(row.dv);
                const Run run = showingRun(n, showing, u, v, du, dv);
                const int count = run.last - run.first;
                if (count > 0 && sampleNearest(buffer.data(), count, image, texels, u + run.first * du,
                                               v + run.first * dv, du, dv)) {
                    blendTexels(dst + run.first, buffer.data(), count, paint);
                }
                break;
            }
            case Sampling::kBilinear: {
                const std::int64_t u = toFixed(row.uAt(c0) - 0.5), v = toFixed(row.vAt(c0) - 0.5);
                const std::int64_t du = toFixed(row.du), dv = toFixed(row.dv);
#if defined(TROVIK_SSE2)
                drawBilinearRow(dst, n, image, showing, u, v, du, dv, paint);
#else
                const Run run = showingRun(n, showing, u, v, du, dv);
                const int count = run.last - run.first;
                if (count > 0 && sampleBilinear(buffer.data(), count, image, u + run.first * du,
                                                v + run.first * dv, du, dv)) {
                    blendTexels(dst + run.first, buffer.data(), count, paint);
                }
#endif
                break;
            }
        }
    }
}

}  // namespace platform_internal
