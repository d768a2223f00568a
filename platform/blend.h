// The blend kernels the drawing sources share: how a run of texels, a flat
// colour or a run of smoothed samples goes over a run of screen pixels. The
// kernels know nothing of placement or clipping; they are handed runs that
// lie on the frame and on the picture (draw_picture.cpp and draw.cpp cut
// them).
//
// Three flavours of the same integer arithmetic, chosen when building:
// plain integers (blend.cpp, for machines without SSE2, and built on any
// machine with the CMake option TROVIK_SIMD=OFF), SSE2 lanes (blend_sse2.cpp,
// and blend_sse2.h for the smoothing, which runs inline in the row walk;
// every x86-64 has them) and AVX2 lanes (blend_avx2.cpp; compiled wherever
// the compiler can build AVX2 functions, run only on machines that have it).
// Blending is within 1 of exact, and the SSE2 and AVX2 loops give the same
// bytes.
//
// Relies on: raster.h (the picture's bordered premultiplied copy and its
// clear map).
#pragma once

#include <cstddef>
#include <cstdint>

#include "raster.h"

#if defined(__SSE2__) && !defined(TROVIK_NO_SIMD)
#include <emmintrin.h>
#define TROVIK_SSE2 1
#endif
// Where the compiler can build functions for AVX2, the busiest loops get a
// twin that takes twice the pixels a step; it runs only on machines that
// have AVX2 (hasAvx2), so one build serves every x86-64.
#if defined(TROVIK_SSE2) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TROVIK_AVX2 1
#define TROVIK_AVX2_FUNCTION __attribute__((target("avx2")))
#endif

namespace platform_internal {

// --- Types -------------------------------------------------------------------

// How a picture's premultiplied texel s goes over a screen pixel d, per
// channel c, in fixed point:
//   out = (s.c * c + d.c * (65536 - round(s.a * alpha24 / 256)) + 32768) >> 16
// where c is the colour in force times the alpha (1.0 = 65536) and alpha24 is
// the alpha / 255 in units of 2^-24.
struct Paint {
    std::uint32_t red = 65536, green = 65536, blue = 65536;
    std::uint32_t alpha24 = 65793;
    bool plain = true;  // white at alpha 1: the picture goes on as stored
#if defined(TROVIK_SSE2)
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

Paint makePaint(int red, int green, int blue, float alpha);
Fill makeFill(int red, int green, int blue, float alpha);

// --- Texels over the screen (n pixels each) ------------------------------------

// Solid texels: the colour alone.
inline void copySolid(std::uint32_t* __restrict dst, const std::uint32_t* __restrict src, int n) {
    for (int i = 0; i < n; ++i) dst[i] = src[i] & 0xFFFFFFu;
}

// The picture as stored over the screen: s + d (255 - s.a) / 255, each
// channel divided by 255 with exact rounding (x + 128 + (x + 128) / 256) / 256,
// which is (x + 128) 257 / 65536 for every x up to 255 x 255.
void blendPlain(std::uint32_t* __restrict dst, const std::uint32_t* __restrict src, int n);
// blendPlain in plain integers, two channels at a time, from pixel `from` on
// (what the vector lanes leave over, or all of it).
inline void blendPlainIntegers(std::uint32_t* __restrict dst, const std::uint32_t* __restrict src, int from,
                               int n) {
    for (int i = from; i < n; ++i) {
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
// The picture tinted and faded over the screen (see Paint).
void blendPainted(std::uint32_t* __restrict dst, const std::uint32_t* __restrict src, int n,
                  const Paint& paint);

inline void blendTexels(std::uint32_t* dst, const std::uint32_t* src, int n, const Paint& paint) {
    if (paint.plain) {
        blendPlain(dst, src, n);
    } else {
        blendPainted(dst, src, n, paint);
    }
}

// A flat colour over the screen in plain integers, from pixel `from` on (what
// the vector lanes leave over, or all of it).
inline void fillSpanIntegers(std::uint32_t* __restrict dst, int from, int n, const Fill& fill) {
    const std::uint32_t fr = fill.red + 32768u, fg = fill.green + 32768u, fb = fill.blue + 32768u;
    const std::uint32_t keep = fill.keep;
    for (int i = from; i < n; ++i) {
        const std::uint32_t d = dst[i];
        const std::uint32_t r = (fr + ((d >> 16) & 255u) * keep) >> 16;
        const std::uint32_t g = (fg + ((d >> 8) & 255u) * keep) >> 16;
        const std::uint32_t b = (fb + (d & 255u) * keep) >> 16;
        dst[i] = (r << 16) | (g << 8) | b;
    }
}

#if defined(TROVIK_SSE2)
// fillSpan in vector lanes, the same bytes (blend_sse2.cpp).
void fillSpanLanes(std::uint32_t* dst, int n, const Fill& fill);
#endif

// A flat colour over the screen: a long span in vector lanes where there are
// any (an oval's inside, a row at a time), a few pixels (its edges, a line's)
// in plain integers, inline.
inline void fillSpan(std::uint32_t* __restrict dst, int n, const Fill& fill) {
#if defined(TROVIK_SSE2)
    if (n >= 8) {
        fillSpanLanes(dst, n, fill);
        return;
    }
#endif
    fillSpanIntegers(dst, 0, n, fill);
}

// --- Smoothed samples ---------------------------------------------------------

inline int clampTexel(std::int64_t i, int n) {
    return i < 0 ? 0 : (i >= n ? n - 1 : static_cast<int>(i));
}

#if !defined(TROVIK_SSE2)
// Bilinear texels for n columns (u, v in 16.16, moved half a texel back so
// that texel centres sit on whole numbers); false when every one of them is
// clear.
bool sampleBilinear(std::uint32_t* out, int n, const Image& image, std::int64_t u, std::int64_t v,
                    std::int64_t du, std::int64_t dv);
#endif

#if defined(TROVIK_AVX2)
// Whether the wide loops may run: this machine has AVX2 (asked once) and the
// tests have not turned them off (useWideVectors).
extern bool wideVectorsAllowed;
inline bool hasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has && wideVectorsAllowed;
}

// blendPlain eight pixels at a time; returns where it stopped.
TROVIK_AVX2_FUNCTION int blendPlainAvx2(std::uint32_t* __restrict dst, const std::uint32_t* __restrict src,
                                        int n);
// fillSpanLanes eight pixels at a time; returns where it stopped.
TROVIK_AVX2_FUNCTION int fillSpanAvx2(std::uint32_t* dst, int n, const Fill& fill);
#endif

}  // namespace platform_internal
