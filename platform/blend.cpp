// The blend kernels in plain integers, and what every flavour shares: the
// paint and fill a drawing call works out once.
//
// Features: the paint and fill in the form every flavour reads; where the
// machine has no SSE2 (or the build asks for TROVIK_SIMD=OFF), blendPlain,
// blendPainted and the bilinear sampling in plain integers, the samples
// gathered in a row buffer and then blended. The vector flavours live in
// blend_sse2.cpp and blend_avx2.cpp.
//
// Relies on: blend.h, raster.h (the picture's bordered premultiplied copy).
#include "blend.h"
#include "test_hooks.h"

#include <algorithm>
#include <cmath>

namespace platform_internal {

// Tests turn the wide loops off to check the narrow ones on machines that
// would never take them (useWideVectors).
bool wideVectorsAllowed = true;

void useWideVectors(bool allowed) {
    wideVectorsAllowed = allowed;
}

// ---------------------------------------------------------------------------
// Paint and fill
// ---------------------------------------------------------------------------

Paint makePaint(int red, int green, int blue, float alpha) {
    Paint paint;
    const double a = alpha;
    paint.red = static_cast<std::uint32_t>(std::lround(red * a * 65536.0 / 255.0));
    paint.green = static_cast<std::uint32_t>(std::lround(green * a * 65536.0 / 255.0));
    paint.blue = static_cast<std::uint32_t>(std::lround(blue * a * 65536.0 / 255.0));
    paint.alpha24 = static_cast<std::uint32_t>(std::lround(a * 16777216.0 / 255.0));
    paint.plain = red == 255 && green == 255 && blue == 255 && alpha == 1.0f;
#if defined(TROVIK_SSE2)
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

// ---------------------------------------------------------------------------
// Texels over the screen
// ---------------------------------------------------------------------------

#if !defined(TROVIK_SSE2)
void blendPlain(std::uint32_t* __restrict dst, const std::uint32_t* __restrict src, int n) {
    blendPlainIntegers(dst, src, 0, n);
}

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

// ---------------------------------------------------------------------------
// Smoothed samples
// ---------------------------------------------------------------------------

#if !defined(TROVIK_SSE2)
// Texels wholly inside the picture are fetched without clamping; the four
// are weighted in one go with 7-bit weights, two channels at a time.
bool sampleBilinear(std::uint32_t* out, int n, const Image& image, std::int64_t u, std::int64_t v,
                    std::int64_t du, std::int64_t dv) {
    const int w = image.width, h = image.height, stride = premultipliedStride(image);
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

}  // namespace platform_internal
