// The rasterizer: the drawing state and every drawing call, painted into a
// framebuffer in memory that the window backend hands to SDL once per frame
// (or lends: then the frame is painted in the window's own memory).
//
// Features: the drawing state (colours, alpha clamped to 0..1, scale,
// rotation, blend mode, centred handles), Cls, pictures at any scale and
// rotation (bilinear filtering when scaled or turned, an exact copy when
// not), colour multiply and alpha, the built-in font, lines and filled ovals,
// everything clipped to the framebuffer. The quad walk (QuadScan) that places
// a picture's pixels lives here and is shared with the picture test.
//
// How it is fast: pictures are kept premultiplied (0xAARRGGBB) with a border
// that repeats their edge. An unscaled, unturned picture is copied straight
// from its rows, skipping the clear runs and copying the solid runs that its
// load-time run table marks. A scaled or turned one is smoothed and blended in
// one pass, two pixels at a time in SSE2 lanes (every x86-64 has them; other
// machines sample each row into a buffer and blend it in plain integers), four
// at a time where the machine has AVX2; each row is first cut down to the
// columns that can reach the picture's footprint, the box outside which it is
// clear, so a spark's or a sprite's clear margins cost nothing. Blending is
// integer, within 1 of exact, and the same whichever lanes do it. No drawing
// call allocates; a draw with alpha 0 or scale 0 does no work.
//
// Relies on: raster.h (pictures prepared by images.cpp, glyphs from font.cpp),
// internal.h (recordDraw while headless).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// Where the compiler can build functions for AVX2, the busiest loops get a
// twin that takes twice the pixels a step; it runs only on machines that
// have AVX2 (hasAvx2), so one build serves every x86-64.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TROVIK_AVX2 1
#define TROVIK_AVX2_FUNCTION __attribute__((target("avx2")))
#endif

#include "internal.h"
#include "raster.h"

// ---------------------------------------------------------------------------
// Types
// ---------------------------------------------------------------------------

namespace {

struct DrawState {
    int clsRed = 0, clsGreen = 0, clsBlue = 0;
    int red = 255, green = 255, blue = 255;
    float alpha = 1.0f;
    float scaleX = 1.0f, scaleY = 1.0f;
    float rotation = 0.0f;
    double sine = 0.0, cosine = 1.0;  // of `rotation`, worked out when it is set
    int blend = ALPHABLEND;
    bool autoMidHandle = false;
};

// How a picture's premultiplied texel s goes over a screen pixel d, per
// channel c, in fixed point:
//   out = (s.c * c + d.c * (65536 - round(s.a * alpha24 / 256)) + 32768) >> 16
// where c is the colour in force times the alpha (1.0 = 65536) and alpha24 is
// the alpha / 255 in units of 2^-24.
struct Paint {
    std::uint32_t red = 65536, green = 65536, blue = 65536;
    std::uint32_t alpha24 = 65793;
    bool plain = true;  // white at alpha 1: the picture goes on as stored
#if defined(__SSE2__)
    // The same in 16-bit lanes (B, G, R, A per pixel, two pixels): the colour
    // factors (1.0 = 65535, alpha lane 0 so the screen's top byte stays 0),
    // and alpha / 255 in units of 2^-16 as a whole part and a fraction.
    __m128i factors;
    __m128i alphaWhole, alphaFraction;
#endif
};

// A flat colour at an alpha (lines, ovals): out = (c + d * keep + 32768) >> 16.
struct Fill {
    std::uint32_t red = 0, green = 0, blue = 0;  // colour x alpha x 65536
    std::uint32_t keep = 0;                      // (1 - alpha) x 65536
};

// Which texels a picture draws from: its premultiplied copy (alpha blending),
// or its stored RGBA made opaque (solid) or cut at alpha 128 (masked).
enum class Texels { kBlended, kSolid, kMasked };

enum class Sampling { kExact, kNearest, kBilinear };

constexpr double kPi = 3.14159265358979323846;
// Placements beyond this many pixels from the origin cover nothing: it keeps
// every row and column count well inside 32 bits.
constexpr double kPlacementLimit = 536870912.0;  // 2^29
// The characters of a text that the headless record keeps (DrawCall::name).
constexpr std::size_t kRecordedTextLength = 4096;

// ---------------------------------------------------------------------------
// Module state
// ---------------------------------------------------------------------------

DrawState& state() {
    static DrawState instance;
    return instance;
}

// One row of sampled texels, as wide as the framebuffer.
std::vector<std::uint32_t>& rowBuffer() {
    static std::vector<std::uint32_t> buffer(headless::kWidth);
    return buffer;
}

// Tests turn the wide loops off to check the narrow ones on machines that
// would never take them (platform_internal::useWideVectors).
bool wideVectorsAllowed = true;
// Tests only: false draws clear areas of smoothed pictures like the rest
// (platform_internal::skipClearCells).
bool clearCellsSkipped = true;

// Tests turn this off to draw every character of a text, to check that
// leaving out those that cannot show changes no pixel (leaveOutTextCells).
bool textCellsLeftOut = true;

#if defined(TROVIK_AVX2)
// Whether this machine has AVX2 (asked once) and the wide loops may run.
bool hasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has && wideVectorsAllowed;
}
#endif

// ---------------------------------------------------------------------------
// Pixel arithmetic
// ---------------------------------------------------------------------------

Paint makePaint(int red, int green, int blue, float alpha) {
    Paint paint;
    const double a = alpha;
    paint.red = static_cast<std::uint32_t>(std::lround(red * a * 65536.0 / 255.0));
    paint.green = static_cast<std::uint32_t>(std::lround(green * a * 65536.0 / 255.0));
    paint.blue = static_cast<std::uint32_t>(std::lround(blue * a * 65536.0 / 255.0));
    paint.alpha24 = static_cast<std::uint32_t>(std::lround(a * 16777216.0 / 255.0));
    paint.plain = red == 255 && green == 255 && blue == 255 && alpha == 1.0f;
#if defined(__SSE2__)
    auto lane = [](std::uint32_t factor) {
        return static_cast<short>(std::min<std::uint32_t>(factor, 65535u));
    };
    paint.factors = _mm_set_epi16(0, lane(paint.red), lane(paint.green), lane(paint.blue), 0, lane(paint.red),
                                  lane(paint.green), lane(paint.blue));
    const double perAlpha = a * 65536.0 / 255.0;
    const double whole = std::floor(perAlpha);
    paint.alphaWhole = _mm_set1_epi16(static_cast<short>(whole));
    paint.alphaFraction =
        _mm_set1_epi16(lane(static_cast<std::uint32_t>(std::lround((perAlpha - whole) * 65536.0))));
#endif
    return paint;
}

Fill makeFill(int red, int green, int blue, float alpha) {
    Fill fill;
    const double a = alpha;
    fill.red = static_cast<std::uint32_t>(std::lround(red * a * 65536.0));
    fill.green = static_cast<std::uint32_t>(std::lround(green * a * 65536.0));
    fill.blue = static_cast<std::uint32_t>(std::lround(blue * a * 65536.0));
    fill.keep = static_cast<std::uint32_t>(std::lround((1.0 - a) * 65536.0));
    return fill;
}

// Solid texels: the colour alone.
void copySolid(std::uint32_t* __restrict dst, const std::uint32_t* __restrict src, int n) {
    for (int i = 0; i < n; ++i) dst[i] = src[i] & 0xFFFFFFu;
}

// The picture as stored over the screen: s + d (255 - s.a) / 255, each
// channel divided by 255 with exact rounding (x + 128 + (x + 128) / 256) / 256,
// which is (x + 128) 257 / 65536 for every x up to 255 x 255: with SSE2 four
// pixels at a time in 16-bit lanes (eight with AVX2), the rest two channels at
// a time in plain integers.
#if defined(__SSE2__)
// d (255 - s.a) / 255, per 16-bit lane.
inline __m128i keptLanes(__m128i s, __m128i d) {
    const __m128i keep =
        _mm_sub_epi16(_mm_set1_epi16(255), _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF));
    return _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(d, keep), _mm_set1_epi16(128)), _mm_set1_epi16(257));
}
#endif

#if defined(TROVIK_AVX2)
TROVIK_AVX2_FUNCTION inline __m256i keptLanesAvx2(__m256i s, __m256i d) {
    const __m256i keep = _mm256_sub_epi16(_mm256_set1_epi16(255),
                                          _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, 0xFF), 0xFF));
    return _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(d, keep), _mm256_set1_epi16(128)),
                              _mm256_set1_epi16(257));
}

// blendPlain eight pixels at a time; returns where it stopped.
TROVIK_AVX2_FUNCTION int blendPlainAvx2(std::uint32_t* __restrict dst, const std::uint32_t* __restrict src,
                                        int n) {
    const __m256i zero = _mm256_setzero_si256();
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        const __m256i low = keptLanesAvx2(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero));
        const __m256i high = keptLanesAvx2(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero));
        const __m256i out = _mm256_add_epi8(_mm256_and_si256(s, _mm256_set1_epi32(0x00FFFFFF)),
                                            _mm256_packus_epi16(low, high));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), out);
    }
    return i;
}
#endif

void blendPlain(std::uint32_t* __restrict dst, const std::uint32_t* __restrict src, int n) {
    int i = 0;
#if defined(TROVIK_AVX2)
    if (hasAvx2()) i = blendPlainAvx2(dst, src, n);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        const __m128i low = keptLanes(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
        const __m128i high = keptLanes(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
        const __m128i out =
            _mm_add_epi8(_mm_and_si128(s, _mm_set1_epi32(0x00FFFFFF)), _mm_packus_epi16(low, high));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), out);
    }
#endif
    for (; i < n; ++i) {
        const std::uint32_t s = src[i];
        const std::uint32_t d = dst[i];
        const std::uint32_t keep = 255u - (s >> 24);
        std::uint32_t rb = (d & 0xFF00FFu) * keep + 0x800080u;
        rb = ((rb + ((rb >> 8) & 0xFF00FFu)) >> 8) & 0xFF00FFu;
        std::uint32_t g = (d & 0x00FF00u) * keep + 0x008000u;
        g = ((g + ((g >> 8) & 0x00FF00u)) >> 8) & 0x00FF00u;
        dst[i] = (s & 0xFFFFFFu) + rb + g;
    }
}

#if defined(__SSE2__)
// Premultiplied texels s over screen pixels d, both in 16-bit lanes (one or
// two pixels), tinted and faded by the paint. Every product is a high-half
// multiply in 8.8 fixed point: within 1 of exact, like the plain integers.
inline __m128i blendLanes(__m128i s, __m128i d, const Paint& paint) {
    const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
    const __m128i covered =
        _mm_adds_epu16(_mm_mullo_epi16(alpha, paint.alphaWhole), _mm_mulhi_epu16(alpha, paint.alphaFraction));
    const __m128i keep = _mm_xor_si128(covered, _mm_set1_epi32(-1));  // 65535 - covered
    const __m128i drawn = _mm_mulhi_epu16(_mm_slli_epi16(s, 8), paint.factors);
    const __m128i kept = _mm_mulhi_epu16(_mm_slli_epi16(d, 8), keep);
    return _mm_srli_epi16(_mm_adds_epu16(_mm_adds_epu16(drawn, kept), _mm_set1_epi16(128)), 8);
}

// The picture tinted and faded over the screen, four pixels at a time.
void blendPainted(std::uint32_t* __restrict dst, const std::uint32_t* __restrict src, int n,
                  const Paint& paint) {
    const __m128i zero = _mm_setzero_si128();
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        const __m128i low = blendLanes(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), paint);
        const __m128i high = blendLanes(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), paint);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(low, high));
    }
    for (; i < n; ++i) {
        const __m128i s = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(src[i])), zero);
        const __m128i d = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(dst[i])), zero);
        dst[i] =
            static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(blendLanes(s, d, paint), zero)));
    }
}
#else
// The picture tinted and faded over the screen (see Paint).
void blendPainted(std::uint32_t* __restrict dst, const std::uint32_t* __restrict src, int n,
                  const Paint& paint) {
    const std::uint32_t pr = paint.red, pg = paint.green, pb = paint.blue, pa = paint.alpha24;
    for (int i = 0; i < n; ++i) {
        const std::uint32_t s = src[i];
        const std::uint32_t d = dst[i];
        const std::uint32_t keep = (16777216u - (s >> 24) * pa + 128u) >> 8;
        const std::uint32_t r = (((s >> 16) & 255u) * pr + ((d >> 16) & 255u) * keep + 32768u) >> 16;
        const std::uint32_t g = (((s >> 8) & 255u) * pg + ((d >> 8) & 255u) * keep + 32768u) >> 16;
        const std::uint32_t b = ((s & 255u) * pb + (d & 255u) * keep + 32768u) >> 16;
        dst[i] = (r << 16) | (g << 8) | b;
    }
}
#endif

void blendTexels(std::uint32_t* dst, const std::uint32_t* src, int n, const Paint& paint) {
    if (paint.plain) {
        blendPlain(dst, src, n);
    } else {
        blendPainted(dst, src, n, paint);
    }
}

void fillSpan(std::uint32_t* __restrict dst, int n, const Fill& fill) {
    const std::uint32_t fr = fill.red + 32768u, fg = fill.green + 32768u, fb = fill.blue + 32768u;
    const std::uint32_t keep = fill.keep;
    for (int i = 0; i < n; ++i) {
        const std::uint32_t d = dst[i];
        const std::uint32_t r = (fr + ((d >> 16) & 255u) * keep) >> 16;
        const std::uint32_t g = (fg + ((d >> 8) & 255u) * keep) >> 16;
        const std::uint32_t b = (fb + (d & 255u) * keep) >> 16;
        dst[i] = (r << 16) | (g << 8) | b;
    }
}

// ---------------------------------------------------------------------------
// Sampling a picture along a screen row
// ---------------------------------------------------------------------------

inline int clampTexel(std::int64_t i, int n) {
    return i < 0 ? 0 : (i >= n ? n - 1 : static_cast<int>(i));
}

// A picture coordinate in 16.16 fixed point, held to a range that stepping
// across a whole row can never overflow (only the pointed tips of thin
// quads reach it, and those clamp to the picture's edge anyway).
inline std::int64_t toFixed(double value) {
    const double held = std::clamp(value, -16777216.0, 16777216.0) * 65536.0 + 0.5;
    const auto whole = static_cast<std::int64_t>(held);
    return whole > held ? whole - 1 : whole;  // rounded half up, without a call into libm
}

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

Showing showingOf(const Image& image, const platform_internal::TexelBox& box, int reach) {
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

// The texel at (i, j) as the solid or masked blend modes see it (opaque, or
// clear where masked): the picture's colour as its premultiplied pixels keep
// it, which is exact where it is opaque, within a step where translucent, and
// black where clear.
inline std::uint32_t straightTexel(const Image& image, int i, int j, Texels texels) {
    const std::uint32_t p = platform_internal::premultipliedRow(image, j)[i];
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
        const std::uint32_t s = texels == Texels::kBlended ? platform_internal::premultipliedRow(image, j)[i]
                                                           : straightTexel(image, i, j, texels);
        out[k] = s;
        any |= s;
    }
    return any != 0;
}

#if defined(__SSE2__)
// Texels (i, j), (i, j + 1), (i + 1, j), (i + 1, j + 1) as 16-bit lanes:
// column i in `left`, column i + 1 in `right`, each rows j and j + 1.
struct TexelSquare {
    __m128i left, right;
};

inline TexelSquare texelSquare(const std::uint32_t* row0, const std::uint32_t* row1, int i0, int i1) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(row0[i0])),
                                           _mm_cvtsi32_si128(static_cast<int>(row0[i1])));
    const __m128i bottom = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(row1[i0])),
                                              _mm_cvtsi32_si128(static_cast<int>(row1[i1])));
    const __m128i texels = _mm_unpacklo_epi32(top, bottom);
    return {_mm_unpacklo_epi8(texels, zero), _mm_unpackhi_epi8(texels, zero)};
}

// Mixes across with 7-bit weights, both rows at once: a + (b - a) f / 128,
// floored, which keeps every channel within its texels' range.
inline __m128i mixAcross(const TexelSquare& square, __m128i weight) {
    return _mm_add_epi16(
        square.left, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(square.right, square.left), weight), 7));
}

// One smoothed pixel anywhere: texels outside the picture take its edge.
inline void drawBilinearPixel(std::uint32_t* dst, const Image& image, std::int64_t u, std::int64_t v,
                              const Paint& paint) {
    using platform_internal::premultipliedRow;
    const int w = image.width, h = image.height;
    const std::int64_t iu = u >> 16, iv = v >> 16;
    const TexelSquare square =
        texelSquare(premultipliedRow(image, clampTexel(iv, h)),
                    premultipliedRow(image, clampTexel(iv + 1, h)), clampTexel(iu, w), clampTexel(iu + 1, w));
    const __m128i weightU = _mm_set1_epi16(static_cast<short>((u >> 9) & 127));
    const __m128i weightV = _mm_set1_epi16(static_cast<short>((v >> 9) & 127));
    const __m128i across = mixAcross(square, weightU);
    const __m128i lower = _mm_srli_si128(across, 8);
    const __m128i mixed =
        _mm_add_epi16(across, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(lower, across), weightV), 7));
    const __m128i zero = _mm_setzero_si128();
    const __m128i screen = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(*dst)), zero);
    *dst = static_cast<std::uint32_t>(
        _mm_cvtsi128_si32(_mm_packus_epi16(blendLanes(mixed, screen, paint), zero)));
}

// The inner run of a smoothed row: columns whose four texels all lie in the
// picture's bordered copy, so none needs clamping. Positions are 16.16 and
// moved on by the border, so that their whole parts index the bordered copy
// straight: (u, v) of column `first`, and the step from one column to the
// next.
struct SmoothRun {
    std::uint32_t* dst;
    int first, last;
    const std::uint32_t* texels;  // the bordered copy, row by row
    std::size_t stride;
    std::int64_t u, v, du, dv;
    // The picture's clear map, when the steps are at most a texel (null
    // otherwise): a group of pixels whose first one lies in a cell marked 0
    // reads only clear texels, and is skipped.
    const std::uint8_t* clear = nullptr;
    std::size_t clearStride = 0;
};

// Whether the group of up to four pixels whose first one reads bordered
// texel (i, j) can show anything.
inline bool groupShows(const SmoothRun& run, unsigned i, unsigned j) {
    using platform_internal::kClearCell;
    return run.clear == nullptr || run.clear[j / kClearCell * run.clearStride + i / kClearCell] != 0;
}

// Two smoothed pixels at dst[k] and dst[k + 1] (or the one at dst[k], when
// not `two`): the (u, v) of the first in lanes 0 and 1 of `position`, of the
// second in lanes 2 and 3. The texel pairs are fetched whole; the mixing down
// and the blending fill all eight lanes. Clear texels go through like the
// rest and leave the screen as it was: testing for them costs more in
// mispredicted branches than it saves, now that the footprint leaves out the
// wide clear margins.
inline void smoothPair(const SmoothRun& run, int k, __m128i position, bool two, const Paint& paint) {
    const __m128i zero = _mm_setzero_si128();
    const std::size_t stride = run.stride;
    // Whole texel numbers are the high halves of the 16.16 positions.
    const std::uint32_t* p0 = run.texels + static_cast<std::size_t>(_mm_extract_epi16(position, 3)) * stride +
                              _mm_extract_epi16(position, 1);
    const std::uint32_t* p1 = run.texels + static_cast<std::size_t>(_mm_extract_epi16(position, 7)) * stride +
                              _mm_extract_epi16(position, 5);
    const __m128i texels0 =
        _mm_unpacklo_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p0)),
                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p0 + stride)));
    const __m128i texels1 =
        _mm_unpacklo_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p1)),
                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p1 + stride)));
    // 7-bit weights as 16-bit lanes: fu0, fv0, fu1, fv1 in lanes 0, 2, 4, 6.
    const __m128i weights = _mm_and_si128(_mm_srli_epi32(position, 9), _mm_set1_epi32(127));
    const __m128i weightU0 = _mm_shuffle_epi32(_mm_shufflelo_epi16(weights, 0x00), 0x00);
    const __m128i weightU1 = _mm_shuffle_epi32(_mm_shufflehi_epi16(weights, 0x00), 0xAA);
    const __m128i weightV = _mm_shufflehi_epi16(_mm_shufflelo_epi16(weights, 0xAA), 0xAA);
    const __m128i across0 =
        mixAcross({_mm_unpacklo_epi8(texels0, zero), _mm_unpackhi_epi8(texels0, zero)}, weightU0);
    const __m128i across1 =
        mixAcross({_mm_unpacklo_epi8(texels1, zero), _mm_unpackhi_epi8(texels1, zero)}, weightU1);
    // Rows j of both pixels, then rows j + 1, mixed down together.
    const __m128i upper = _mm_unpacklo_epi64(across0, across1);
    const __m128i lower = _mm_unpackhi_epi64(across0, across1);
    const __m128i mixed =
        _mm_add_epi16(upper, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(lower, upper), weightV), 7));
    std::uint32_t* dst = run.dst + k;
    if (two) {
        const __m128i screen =
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst)), zero);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst),
                         _mm_packus_epi16(blendLanes(mixed, screen, paint), zero));
    } else {
        const __m128i screen = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(*dst)), zero);
        *dst = static_cast<std::uint32_t>(
            _mm_cvtsi128_si32(_mm_packus_epi16(blendLanes(mixed, screen, paint), zero)));
    }
}

#if defined(TROVIK_AVX2)
// blendLanes over four pixels, two in each 128-bit half.
TROVIK_AVX2_FUNCTION inline __m256i blendLanesAvx2(__m256i s, __m256i d, const Paint& paint) {
    const __m256i alpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, 0xFF), 0xFF);
    const __m256i covered =
        _mm256_adds_epu16(_mm256_mullo_epi16(alpha, _mm256_broadcastsi128_si256(paint.alphaWhole)),
                          _mm256_mulhi_epu16(alpha, _mm256_broadcastsi128_si256(paint.alphaFraction)));
    const __m256i keep = _mm256_xor_si256(covered, _mm256_set1_epi32(-1));
    const __m256i drawn =
        _mm256_mulhi_epu16(_mm256_slli_epi16(s, 8), _mm256_broadcastsi128_si256(paint.factors));
    const __m256i kept = _mm256_mulhi_epu16(_mm256_slli_epi16(d, 8), keep);
    return _mm256_srli_epi16(_mm256_adds_epu16(_mm256_adds_epu16(drawn, kept), _mm256_set1_epi16(128)), 8);
}

// mixAcross over the texel squares of two pixels, one in each 128-bit half.
TROVIK_AVX2_FUNCTION inline __m256i mixAcrossAvx2(__m256i texels, __m256i weight) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i left = _mm256_unpacklo_epi8(texels, zero), right = _mm256_unpackhi_epi8(texels, zero);
    return _mm256_add_epi16(left,
                            _mm256_srai_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(right, left), weight), 7));
}

// Texels a[0], a[1], b[0], b[1].
inline __m128i texelPairs(const std::uint32_t* a, const std::uint32_t* b) {
    const __m128d low = _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)));
    return _mm_castpd_si128(_mm_loadh_pd(low, reinterpret_cast<const double*>(b)));
}

// smoothPair four pixels at a time: each 128-bit half of an AVX2 register
// does for two pixels what smoothPair does, step by step, so the pixels come
// out the same. Returns the column where it stopped, fewer than four before
// the run's end.
TROVIK_AVX2_FUNCTION int smoothQuads(const SmoothRun& run, const Paint& paintGiven) {
    // A copy that no store to the screen can touch: its lanes stay in registers.
    const Paint paint = paintGiven;
    const auto lane = [](std::int64_t value) { return static_cast<int>(value); };
    const std::int64_t u = run.u, v = run.v, du = run.du, dv = run.dv;
    // (u, v) of columns k to k + 3 in lanes 0 and 1, 2 and 3, ... 6 and 7.
    __m256i position = _mm256_set_epi32(lane(v + 3 * dv), lane(u + 3 * du), lane(v + 2 * dv),
                                        lane(u + 2 * du), lane(v + dv), lane(u + du), lane(v), lane(u));
    const __m256i step = _mm256_set_epi32(lane(4 * dv), lane(4 * du), lane(4 * dv), lane(4 * du),
                                          lane(4 * dv), lane(4 * du), lane(4 * dv), lane(4 * du));
    const __m256i lowHalves = _mm256_set1_epi64x(0xFFFFFFFF);
    const __m256i stride = _mm256_set1_epi64x(static_cast<long long>(run.stride));
    int k = run.first;
    for (; k + 4 <= run.last; k += 4, position = _mm256_add_epi32(position, step)) {
        // Each pixel's first texel, whole v times the stride plus whole u, in a 64-bit lane.
        const __m256i whole = _mm256_srli_epi32(position, 16);
        if (!groupShows(run, static_cast<unsigned>(_mm256_cvtsi256_si32(whole)),
                        static_cast<unsigned>(_mm256_extract_epi32(whole, 1)))) {
            continue;
        }
        const __m256i offsets = _mm256_add_epi64(_mm256_mul_epu32(_mm256_srli_epi64(whole, 32), stride),
                                                 _mm256_and_si256(whole, lowHalves));
        const __m128i offsets01 = _mm256_castsi256_si128(offsets);
        const __m128i offsets23 = _mm256_extracti128_si256(offsets, 1);
        const std::uint32_t* p0 = run.texels + _mm_cvtsi128_si64(offsets01);
        const std::uint32_t* p1 = run.texels + _mm_extract_epi64(offsets01, 1);
        const std::uint32_t* p2 = run.texels + _mm_cvtsi128_si64(offsets23);
        const std::uint32_t* p3 = run.texels + _mm_extract_epi64(offsets23, 1);
        // Rows j and j + 1 of the four pixels' texel pairs.
        const __m256i upper =
            _mm256_inserti128_si256(_mm256_castsi128_si256(texelPairs(p0, p1)), texelPairs(p2, p3), 1);
        const std::size_t below = run.stride;
        const __m256i lower =
            _mm256_inserti128_si256(_mm256_castsi128_si256(texelPairs(p0 + below, p1 + below)),
                                    texelPairs(p2 + below, p3 + below), 1);
        const __m256i weights = _mm256_and_si256(_mm256_srli_epi32(position, 9), _mm256_set1_epi32(127));
        const __m256i weightU0 = _mm256_shuffle_epi32(_mm256_shufflelo_epi16(weights, 0x00), 0x00);
        const __m256i weightU1 = _mm256_shuffle_epi32(_mm256_shufflehi_epi16(weights, 0x00), 0xAA);
        const __m256i weightV = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(weights, 0xAA), 0xAA);
        // Pixels k and k + 2, then k + 1 and k + 3, each half laid out as texels0 and texels1.
        const __m256i across0 = mixAcrossAvx2(_mm256_unpacklo_epi32(upper, lower), weightU0);
        const __m256i across1 = mixAcrossAvx2(_mm256_unpackhi_epi32(upper, lower), weightU1);
        const __m256i top = _mm256_unpacklo_epi64(across0, across1);
        const __m256i bottom = _mm256_unpackhi_epi64(across0, across1);
        const __m256i mixed = _mm256_add_epi16(
            top, _mm256_srai_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(bottom, top), weightV), 7));
        std::uint32_t* dst = run.dst + k;
        const __m256i screen = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(dst)));
        const __m256i out = blendLanesAvx2(mixed, screen, paint);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                         _mm_packus_epi16(_mm256_castsi256_si128(out), _mm256_extracti128_si256(out, 1)));
    }
    return k;
}
#endif

// The inner run two pixels at a time (four with AVX2), the odd one last.
void smoothInner(SmoothRun run, const Paint& paint) {
#if defined(TROVIK_AVX2)
    if (hasAvx2()) {
        const int k = smoothQuads(run, paint);
        run.u += (k - run.first) * run.du, run.v += (k - run.first) * run.dv;
        run.first = k;
    }
#endif
    const std::int64_t u = run.u, v = run.v, du = run.du, dv = run.dv;
    __m128i position = _mm_set_epi32(static_cast<int>(v + dv), static_cast<int>(u + du), static_cast<int>(v),
                                     static_cast<int>(u));
    const __m128i step = _mm_set_epi32(static_cast<int>(2 * dv), static_cast<int>(2 * du),
                                       static_cast<int>(2 * dv), static_cast<int>(2 * du));
    int k = run.first;
    auto shows = [&] {
        return groupShows(run, static_cast<unsigned>(_mm_extract_epi16(position, 1)),
                          static_cast<unsigned>(_mm_extract_epi16(position, 3)));
    };
    for (; k + 2 <= run.last; k += 2, position = _mm_add_epi32(position, step)) {
        if (shows()) smoothPair(run, k, position, true, paint);
    }
    if (k < run.last && shows()) smoothPair(run, k, _mm_shuffle_epi32(position, 0x44), false, paint);
}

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
        drawBilinearPixel(dst + k, image, u + k * du, v + k * dv, paint);
    if (!inside.empty()) {
        SmoothRun run{dst,
                      inside.first,
                      inside.last,
                      image.premultiplied.data(),
                      static_cast<std::size_t>(platform_internal::premultipliedStride(image)),
                      u + kBorder + inside.first * du,
                      v + kBorder + inside.first * dv,
                      du,
                      dv};
        if (clearCellsSkipped && std::abs(du) <= kBorder && std::abs(dv) <= kBorder) {
            run.clear = platform_internal::clearMap(image);
            run.clearStride = static_cast<std::size_t>(platform_internal::clearMapStride(image));
        }
        smoothInner(run, paint);
    }
    for (int k = inside.last; k < shows.last; ++k)
        drawBilinearPixel(dst + k, image, u + k * du, v + k * dv, paint);
}
#else
// Bilinear texels for n columns (u, v already moved half a texel back so that
// texel centres sit on whole numbers); false when every one of them is clear.
// Texels wholly inside the picture are fetched without clamping; the four are
// weighted in one go with 7-bit weights, two channels at a time.
bool sampleBilinear(std::uint32_t* out, int n, const Image& image, std::int64_t u, std::int64_t v,
                    std::int64_t du, std::int64_t dv) {
    using platform_internal::premultipliedRow;
    const int w = image.width, h = image.height, stride = platform_internal::premultipliedStride(image);
    std::uint32_t any = 0;
    for (int k = 0; k < n; ++k, u += du, v += dv) {
        const std::int64_t iu = u >> 16, iv = v >> 16;
        std::uint32_t p00, p10, p01, p11;
        if (iu >= -1 && iu < w && iv >= -1 && iv < h) {
            // The border holds the edge texels.
            const std::uint32_t* p = premultipliedRow(image, static_cast<int>(iv)) + iu;
            p00 = p[0], p10 = p[1], p01 = p[stride], p11 = p[stride + 1];
        } else {
            const int i0 = clampTexel(iu, w), i1 = clampTexel(iu + 1, w);
            const std::uint32_t* row0 = premultipliedRow(image, clampTexel(iv, h));
            const std::uint32_t* row1 = premultipliedRow(image, clampTexel(iv + 1, h));
            p00 = row0[i0], p10 = row0[i1], p01 = row1[i0], p11 = row1[i1];
        }
        if ((p00 | p10 | p01 | p11) == 0) {
            out[k] = 0;
            continue;
        }
        const std::uint32_t fu = static_cast<std::uint32_t>(u >> 9) & 127u;
        const std::uint32_t fv = static_cast<std::uint32_t>(v >> 9) & 127u;
        const std::uint32_t w11 = (fu * fv) >> 7, w10 = fu - w11, w01 = fv - w11, w00 = 128u - fu - fv + w11;
        const std::uint32_t rb = (p00 & 0xFF00FFu) * w00 + (p10 & 0xFF00FFu) * w10 + (p01 & 0xFF00FFu) * w01 +
                                 (p11 & 0xFF00FFu) * w11;
        const std::uint32_t ag = ((p00 >> 8) & 0xFF00FFu) * w00 + ((p10 >> 8) & 0xFF00FFu) * w10 +
                                 ((p01 >> 8) & 0xFF00FFu) * w01 + ((p11 >> 8) & 0xFF00FFu) * w11;
        const std::uint32_t s = ((rb >> 7) & 0xFF00FFu) | ((ag << 1) & 0xFF00FF00u);
        out[k] = s;
        any |= s;
    }
    return any != 0;
}
#endif

// An unscaled, unturned picture row: texel i + k on column c0 + k, straight
// from the picture, its clear runs skipped and its solid runs copied.
void drawExactRow(std::uint32_t* dst, const Image& image, const platform_internal::QuadRow& row, int c0,
                  int c1, const Paint& paint) {
    using namespace platform_internal;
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
    const std::uint32_t* spans = image.spans.data();
    int start = 0;
    for (std::uint32_t k = spans[j]; k < spans[j + 1] && start < last; ++k) {
        const int end = static_cast<int>(runEnd(spans[k]));
        const int lo = std::max(start, first), hi = std::min(end, last);
        start = end;
        if (lo >= hi) continue;
        std::uint32_t* out = dst + (lo - first);
        switch (runKind(spans[k])) {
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

// Something to draw into, of the frame's size.
bool framebufferReady(const platform_internal::Framebuffer& fb) {
    return fb.width > 0 && fb.height > 0 &&
           (fb.lent != nullptr ||
            fb.pixels.size() >= static_cast<std::size_t>(fb.width) * static_cast<std::size_t>(fb.height));
}

// Draws a picture over the quad it was placed on, clipped to the framebuffer.
void drawQuad(const Image& image, const platform_internal::Quad& quad, Sampling sampling, Texels texels,
              const Paint& paint) {
    using namespace platform_internal;
    Framebuffer& fb = framebuffer();
    const int width = fb.width, height = fb.height;
    if (quad.empty || !framebufferReady(fb)) return;
    // Blended pictures show only where their footprint reaches (a clear one
    // nowhere); solid and masked ones draw every texel.
    TexelBox box{0, 0, image.width, image.height};
    if (texels == Texels::kBlended) box = footprint(image);
    if (box.left >= box.right) return;
    const Showing showing = showingOf(image, box, sampling == Sampling::kBilinear ? 1 : 0);
    std::vector<std::uint32_t>& buffer = rowBuffer();
    if (buffer.size() < static_cast<std::size_t>(width)) buffer.resize(width);
    QuadScan scan(quad);
    const int y0 = std::max(scan.top(), 0), y1 = std::min(scan.bottom(), height);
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
#if defined(__SSE2__)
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

// ---------------------------------------------------------------------------
// Drawing-call helpers
// ---------------------------------------------------------------------------

void record(headless::DrawCall::Kind kind, std::string_view name, float x, float y, float width,
            float height) {
    if (!platform_internal::headlessActive()) return;
    const DrawState& s = state();
    headless::DrawCall call;
    call.kind = kind;
    call.name = std::string(name);
    call.x = x;
    call.y = y;
    call.width = width;
    call.height = height;
    call.scaleX = s.scaleX;
    call.scaleY = s.scaleY;
    call.rotation = s.rotation;
    call.alpha = s.alpha;
    call.red = s.red;
    call.green = s.green;
    call.blue = s.blue;
    platform_internal::recordDraw(call);
}

// True when nothing drawn now can show: alpha 0 (when blending) or scale 0.
bool nothingShows() {
    const DrawState& s = state();
    return (s.blend == ALPHABLEND && s.alpha == 0.0f) || s.scaleX == 0.0f || s.scaleY == 0.0f;
}

// Only alpha blending reads the alpha set; the other modes draw opaque.
float effectiveAlpha() {
    const DrawState& s = state();
    return s.blend == ALPHABLEND ? s.alpha : 1.0f;
}

Texels texelsForBlend() {
    switch (state().blend) {
        case SOLIDBLEND:
            return Texels::kSolid;
        case MASKBLEND:
            return Texels::kMasked;
        default:
            return Texels::kBlended;
    }
}

bool unitTransform() {
    const DrawState& s = state();
    return s.scaleX == 1.0f && s.scaleY == 1.0f && s.sine == 0.0 && s.cosine == 1.0;
}

// Blends one flat-colour pixel if it lies on the framebuffer.
void plot(platform_internal::Framebuffer& fb, std::int64_t x, std::int64_t y, const Fill& fill) {
    if (x < 0 || y < 0 || x >= fb.width || y >= fb.height) return;
    fillSpan(fb.row(static_cast<int>(y)) + x, 1, fill);
}

int clampColour(int value) {
    return std::clamp(value, 0, 255);
}

// The pen positions whose text cell may cover a pixel of the framebuffer:
// strictly inside these bounds on both axes. They come from the box that the
// cell's corners reach about the pen under the scale and rotation in force,
// widened by a pixel on every side: a cell whose box lies beyond an edge
// covers no pixel (the quad walk truncates toward zero), and the box's sums
// differ from the corners' by far less than a pixel wherever a cell can be
// placed at all.
struct TextPenBounds {
    double lowX = 0, highX = 0, lowY = 0, highY = 0;
    double stepX = 0, stepY = 0;  // the pen's move per character
    bool placeable = false;       // false: no cell can be placed at all

    bool inside(double penX, double penY) const {
        return penX > lowX && penX < highX && penY > lowY && penY < highY;
    }
    // Outside, and never to come in: the pen only ever moves one way along
    // each axis, so past an edge that it moves away from it stays past it;
    // a pen that is not finite stays so.
    bool awayForGood(double penX, double penY) const {
        return (penX <= lowX && stepX <= 0) || (penX >= highX && stepX >= 0) ||
               (penY <= lowY && stepY <= 0) || (penY >= highY && stepY >= 0) || !std::isfinite(penX) ||
               !std::isfinite(penY);
    }
};

TextPenBounds textPenBounds(const DrawState& s, const platform_internal::Framebuffer& fb) {
    using platform_internal::kGlyphHeight;
    using platform_internal::kGlyphWidth;
    TextPenBounds bounds;
    // The cell's axes on the screen, as placeQuad lays them.
    const double ax = static_cast<double>(s.scaleX) * s.cosine, ay = static_cast<double>(s.scaleX) * s.sine;
    const double bx = -static_cast<double>(s.scaleY) * s.sine, by = static_cast<double>(s.scaleY) * s.cosine;
    bounds.stepX = kGlyphWidth * s.scaleX * s.cosine;
    bounds.stepY = kGlyphWidth * s.scaleX * s.sine;
    if (!(std::isfinite(ax) && std::isfinite(ay) && std::isfinite(bx) && std::isfinite(by))) return bounds;
    const double xs[4] = {0, kGlyphWidth * ax, kGlyphWidth * ax + kGlyphHeight * bx, kGlyphHeight * bx};
    const double ys[4] = {0, kGlyphWidth * ay, kGlyphWidth * ay + kGlyphHeight * by, kGlyphHeight * by};
    constexpr double kMargin = 1.0;
    bounds.lowX = -kMargin - *std::max_element(xs, xs + 4);
    bounds.highX = fb.width + kMargin - *std::min_element(xs, xs + 4);
    bounds.lowY = -kMargin - *std::max_element(ys, ys + 4);
    bounds.highY = fb.height + kMargin - *std::min_element(ys, ys + 4);
    bounds.placeable = true;
    return bounds;
}

}  // namespace

// ---------------------------------------------------------------------------
// Geometry shared with the picture test
// ---------------------------------------------------------------------------

namespace platform_internal {

void skipClearCells(bool allowed) {
    clearCellsSkipped = allowed;
}

void useWideVectors(bool allowed) {
    wideVectorsAllowed = allowed;
}

void leaveOutTextCells(bool allowed) {
    textCellsLeftOut = allowed;
}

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
    const DrawState& s = state();
    return placeQuad(image.width, image.height, image.handleX, image.handleY, x, y, s.scaleX, s.scaleY,
                     s.sine, s.cosine);
}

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

bool autoMidHandle() {
    return state().autoMidHandle;
}

// ---------------------------------------------------------------------------
// Framebuffer
// ---------------------------------------------------------------------------

Framebuffer& framebuffer() {
    static Framebuffer instance;
    return instance;
}

void resetDrawing(int width, int height, bool ownMemory) {
    Framebuffer& fb = framebuffer();
    fb.width = std::max(width, 0);
    fb.height = std::max(height, 0);
    fb.lent = nullptr;
    fb.lentPitch = 0;
    if (ownMemory) {
        fb.pixels.assign(static_cast<std::size_t>(fb.width) * fb.height, 0);
    } else {
        std::vector<std::uint32_t>().swap(fb.pixels);
    }
    rowBuffer().assign(std::max<std::size_t>(fb.width, 1), 0);
    state() = DrawState{};
}

void drawInto(std::uint32_t* rows, std::ptrdiff_t pitch) {
    Framebuffer& fb = framebuffer();
    if (fb.lent == rows && fb.lentPitch == pitch) return;
    const std::size_t rowBytes = static_cast<std::size_t>(fb.width) * sizeof(std::uint32_t);
    const bool drawn = framebufferReady(fb);
    for (int y = 0; y < fb.height; ++y) {
        if (drawn) {
            std::memcpy(rows + y * pitch, fb.row(y), rowBytes);
        } else {
            std::fill_n(rows + y * pitch, fb.width, 0u);
        }
    }
    fb.lent = rows;
    fb.lentPitch = pitch;
    std::vector<std::uint32_t>().swap(fb.pixels);
}

void drawIntoOwnMemory() {
    Framebuffer& fb = framebuffer();
    if (fb.lent == nullptr) {
        if (!framebufferReady(fb)) fb.pixels.assign(static_cast<std::size_t>(fb.width) * fb.height, 0);
        return;
    }
    fb.pixels.resize(static_cast<std::size_t>(fb.width) * fb.height);
    for (int y = 0; y < fb.height; ++y) {
        std::memcpy(fb.pixels.data() + static_cast<std::ptrdiff_t>(y) * fb.width, fb.row(y),
                    static_cast<std::size_t>(fb.width) * sizeof(std::uint32_t));
    }
    fb.lent = nullptr;
    fb.lentPitch = 0;
}

}  // namespace platform_internal

// ---------------------------------------------------------------------------
// Drawing state
// ---------------------------------------------------------------------------

void SetClsColor(int red, int green, int blue) {
    DrawState& s = state();
    s.clsRed = clampColour(red), s.clsGreen = clampColour(green), s.clsBlue = clampColour(blue);
}

void SetColor(int red, int green, int blue) {
    DrawState& s = state();
    s.red = clampColour(red), s.green = clampColour(green), s.blue = clampColour(blue);
}

void SetAlpha(float alpha) {
    // NaN reads as clear.
    state().alpha = alpha >= 0.0f ? std::min(alpha, 1.0f) : 0.0f;
}

void SetScale(float scaleX, float scaleY) {
    state().scaleX = scaleX;
    state().scaleY = scaleY;
}

void SetRotation(float degrees) {
    DrawState& s = state();
    s.rotation = degrees;
    platform_internal::sinCosDegrees(degrees, s.sine, s.cosine);
}

void SetBlend(int mode) {
    // An unknown mode leaves the one in force.
    if (mode == MASKBLEND || mode == SOLIDBLEND || mode == ALPHABLEND) state().blend = mode;
}

void AutoMidHandle(int enable) {
    state().autoMidHandle = enable != 0;
}

void GetColor(int& red, int& green, int& blue) {
    const DrawState& s = state();
    red = s.red, green = s.green, blue = s.blue;
}

void GetClsColor(int& red, int& green, int& blue) {
    const DrawState& s = state();
    red = s.clsRed, green = s.clsGreen, blue = s.clsBlue;
}

float GetAlpha() {
    return state().alpha;
}

void GetScale(float& scaleX, float& scaleY) {
    scaleX = state().scaleX;
    scaleY = state().scaleY;
}

float GetRotation() {
    return state().rotation;
}

// ---------------------------------------------------------------------------
// Drawing calls
// ---------------------------------------------------------------------------

void Cls() {
    platform_internal::Framebuffer& fb = platform_internal::framebuffer();
    const DrawState& s = state();
    if (platform_internal::headlessActive()) {
        headless::DrawCall call;
        call.kind = headless::DrawCall::kCls;
        call.width = static_cast<float>(fb.width);
        call.height = static_cast<float>(fb.height);
        call.red = s.clsRed, call.green = s.clsGreen, call.blue = s.clsBlue;
        platform_internal::recordDraw(call);
    }
    const std::uint32_t colour = (static_cast<std::uint32_t>(s.clsRed) << 16) |
                                 (static_cast<std::uint32_t>(s.clsGreen) << 8) |
                                 static_cast<std::uint32_t>(s.clsBlue);
    if (!framebufferReady(fb)) return;
    for (int y = 0; y < fb.height; ++y) std::fill_n(fb.row(y), fb.width, colour);
}

void DrawImage(const ImageRef& image, float x, float y, int frame) {
    if (image) {
        record(headless::DrawCall::kImage, image->name, x, y, static_cast<float>(image->width),
               static_cast<float>(image->height));
    } else {
        record(headless::DrawCall::kImage, "", x, y, 0, 0);
    }
    // Every picture has the one frame 0.
    if (!image || frame != 0 || nothingShows()) return;
    if (!platform_internal::prepareImage(*image)) return;
    const DrawState& s = state();
    const Texels texels = texelsForBlend();
    Sampling sampling = Sampling::kNearest;
    if (unitTransform() && texels == Texels::kBlended) {
        sampling = Sampling::kExact;
    } else if (image->filtered && texels == Texels::kBlended) {
        sampling = Sampling::kBilinear;
    }
    drawQuad(*image, platform_internal::placeImage(*image, x, y), sampling, texels,
             makePaint(s.red, s.green, s.blue, effectiveAlpha()));
}

void DrawText(std::string_view text, float x, float y) {
    using namespace platform_internal;
    // The record keeps a text's start only, so that its cost, like the
    // drawing's, does not grow with text that cannot show.
    record(headless::DrawCall::kText, text.substr(0, kRecordedTextLength), x, y,
           static_cast<float>(kGlyphWidth * text.size()), static_cast<float>(kGlyphHeight));
    if (nothingShows()) return;
    const DrawState& s = state();
    const Paint paint = makePaint(s.red, s.green, s.blue, effectiveAlpha());
    // Glyphs are white and opaque where set, so every blend mode draws them
    // alike; they are never smoothed.
    const Sampling sampling = unitTransform() ? Sampling::kExact : Sampling::kNearest;
    const auto drawCell = [&](char c, double penX, double penY) {
        const int code = static_cast<unsigned char>(c);
        const Image* glyph = glyphImage(code);
        bool blank = true;
        for (int row = 0; row < kGlyphHeight && glyph != nullptr && blank; ++row)
            blank = glyphRow(code, row) == 0;
        if (blank) return;
        const Quad quad =
            placeQuad(kGlyphWidth, kGlyphHeight, 0, 0, penX, penY, s.scaleX, s.scaleY, s.sine, s.cosine);
        drawQuad(*glyph, quad, sampling, Texels::kBlended, paint);
    };
    // The pen moves by repeated steps, as it always has, so every cell lands
    // on exactly the same pixels whatever is left out around it.
    const TextPenBounds bounds = textPenBounds(s, framebuffer());
    double penX = x, penY = y;
    if (!textCellsLeftOut) {
        for (const char c : text) {
            drawCell(c, penX, penY);
            penX += bounds.stepX;
            penY += bounds.stepY;
        }
        return;
    }
    if (!bounds.placeable) return;
    std::size_t i = 0;
    // Cells before the framebuffer are passed over, unless the pen moves away.
    for (; i < text.size() && !bounds.inside(penX, penY); ++i) {
        if (bounds.awayForGood(penX, penY)) return;
        penX += bounds.stepX;
        penY += bounds.stepY;
    }
    // The pen's path is a straight line and the bounds a box: once the pen
    // has left it, no later cell comes back.
    for (; i < text.size() && bounds.inside(penX, penY); ++i) {
        drawCell(text[i], penX, penY);
        penX += bounds.stepX;
        penY += bounds.stepY;
    }
}

void DrawLine(float x1, float y1, float x2, float y2, int drawLastPixel) {
    record(headless::DrawCall::kLine, "", x1, y1, x2 - x1, y2 - y1);
    if (nothingShows()) return;
    platform_internal::Framebuffer& fb = platform_internal::framebuffer();
    if (!framebufferReady(fb)) return;
    const DrawState& s = state();
    // The end point is placed from the start point under the scale and
    // rotation; the line stays one pixel wide.
    const double dx = static_cast<double>(x2) - x1, dy = static_cast<double>(y2) - y1;
    const double ex = x1 + dx * s.scaleX * s.cosine - dy * s.scaleY * s.sine;
    const double ey = y1 + dx * s.scaleX * s.sine + dy * s.scaleY * s.cosine;
    for (const double value : {static_cast<double>(x1), static_cast<double>(y1), ex, ey}) {
        if (!(std::fabs(value) <= kPlacementLimit)) return;
    }
    const std::int64_t ax = static_cast<std::int64_t>(x1), ay = static_cast<std::int64_t>(y1);
    const std::int64_t bx = static_cast<std::int64_t>(ex), by = static_cast<std::int64_t>(ey);
    const std::int64_t steps = std::max(std::llabs(bx - ax), std::llabs(by - ay));
    const Fill fill = makeFill(s.red, s.green, s.blue, effectiveAlpha());
    const std::int64_t count = drawLastPixel != 0 ? steps + 1 : steps;
    if (steps == 0) {
        if (count > 0) plot(fb, ax, ay, fill);
        return;
    }
    // One pixel per step along the longer axis; only the steps that can land
    // on the framebuffer are walked.
    const bool alongX = std::llabs(bx - ax) >= std::llabs(by - ay);
    const std::int64_t major0 = alongX ? ax : ay, major1 = alongX ? bx : by;
    const std::int64_t majorSize = alongX ? fb.width : fb.height;
    const std::int64_t direction = major1 >= major0 ? 1 : -1;
    std::int64_t first = 0, last = count - 1;
    if (direction > 0) {
        first = std::max<std::int64_t>(first, -major0);
        last = std::min<std::int64_t>(last, majorSize - 1 - major0);
    } else {
        first = std::max<std::int64_t>(first, major0 - (majorSize - 1));
        last = std::min<std::int64_t>(last, major0);
    }
    const double minorStep = static_cast<double>(alongX ? by - ay : bx - ax) / static_cast<double>(steps);
    const double minor0 = static_cast<double>(alongX ? ay : ax);
    for (std::int64_t k = first; k <= last; ++k) {
        const std::int64_t major = major0 + direction * k;
        const std::int64_t minor = static_cast<std::int64_t>(std::floor(minor0 + k * minorStep + 0.5));
        if (alongX) {
            plot(fb, major, minor, fill);
        } else {
            plot(fb, minor, major, fill);
        }
    }
}

namespace {

// How finely DrawOval measures the edge: each pixel row is cut into this many
// lines, and along each line the ellipse's span is exact. Eight give even the
// flattest stretch of edge nine shades, for eight square roots a row.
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

void DrawOval(float x, float y, float width, float height) {
    record(headless::DrawCall::kOval, "", x, y, width, height);
    if (nothingShows() || width == 0.0f || height == 0.0f) return;
    platform_internal::Framebuffer& fb = platform_internal::framebuffer();
    if (!framebufferReady(fb)) return;
    const DrawState& s = state();
    // The box is scaled and turned about its top-left corner, as a text cell
    // is; the game only draws ovals at scale 1, unturned.
    const double sx = s.scaleX, sy = s.scaleY, sn = s.sine, cs = s.cosine;
    const double halfW = 0.5 * width, halfH = 0.5 * height;
    const double cx = x + halfW * sx * cs - halfH * sy * sn;
    const double cy = y + halfW * sx * sn + halfH * sy * cs;
    const double ra = std::fabs(halfW * sx), rb = std::fabs(halfH * sy);  // semi-axes on screen
    // Inside when (d . axisX / ra)^2 + (d . axisY / rb)^2 <= 1, d from the
    // centre: along a line y = const a quadratic A dx^2 + B dx + C <= 0.
    const double p = 1.0 / (ra * ra), q = 1.0 / (rb * rb);
    const double qa = cs * cs * p + sn * sn * q;
    const double qb = 2.0 * cs * sn * (p - q);
    const double qc = sn * sn * p + cs * cs * q;
    const double reachY = std::sqrt(ra * ra * sn * sn + rb * rb * cs * cs);
    if (!(std::fabs(cx) <= kPlacementLimit && std::fabs(cy) <= kPlacementLimit && reachY <= kPlacementLimit &&
          qa > 0 && std::isfinite(qb) && std::isfinite(qc))) {
        return;
    }
    const Fill fill = makeFill(s.red, s.green, s.blue, effectiveAlpha());
    const double columns = fb.width, half = 0.5 / qa;
    const int row0 = static_cast<int>(std::max(std::floor(cy - reachY), 0.0));
    const int row1 = static_cast<int>(std::min(std::ceil(cy + reachY), static_cast<double>(fb.height)));
    // Smooth edges that never leave the ellipse: a pixel takes the share of
    // its area that lies inside, measured on kOvalLines lines across its row
    // (exact along each line). Between the edges every line that crosses the
    // row covers the pixel whole, so there the share is the same for all.
    double left[kOvalLines], right[kOvalLines];
    for (int py = row0; py < row1; ++py) {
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
