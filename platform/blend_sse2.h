// The SSE2 lanes that the blend kernels work in, and the smoothing of scaled
// and turned pictures: two pixels at a time, sampled and blended in one pass.
// Inline, because they run inside their callers' loops: the smoothing is
// called once a row from draw_picture.cpp's row walk, and a call per row
// would cost as much as a small sprite's row takes to draw. Where the machine
// has AVX2, the smoothing hands over to its twin (blend_avx2.cpp) first.
//
// Every product is a high-half multiply in 8.8 fixed point, within 1 of
// exact like the plain integers; the smoothing mixes with 7-bit weights.
//
// Relies on: blend.h (Paint, the choice of lanes), raster.h (the picture's
// bordered premultiplied copy and its clear map).
#pragma once

#include "blend.h"

#if defined(TROVIK_SSE2)

namespace platform_internal {

// --- Types -------------------------------------------------------------------

// The inner run of a smoothed row: columns whose four texels all lie in the
// picture's bordered copy, so none needs clamping. Positions are 16.16 and
// moved on by the border, so that their whole parts index the bordered copy straight: (u, v)
// of column `first`, and the step from one column to the next.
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
    return run.clear == nullptr || run.clear[j / kClearCell * run.clearStride + i / kClearCell] != 0;
}

#if defined(TROVIK_AVX2)
// The inner run four pixels at a time, each the same as the SSE2 loop's two at
// a time; returns the column where it stopped, fewer than four before the
// run's end.
TROVIK_AVX2_FUNCTION int smoothQuads(const SmoothRun& run, const Paint& paint);
#endif

// --- Lanes -------------------------------------------------------------------

// d (255 - s.a) / 255, per 16-bit lane, with blendPlain's exact rounding.
inline __m128i keptLanes(__m128i s, __m128i d) {
    const __m128i keep =
        _mm_sub_epi16(_mm_set1_epi16(255), _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF));
    return _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(d, keep), _mm_set1_epi16(128)), _mm_set1_epi16(257));
}

// Premultiplied texels s over screen pixels d, both in 16-bit lanes (one or
// two pixels), tinted and faded by the paint.
inline __m128i blendLanes(__m128i s, __m128i d, const Paint& paint) {
    const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
    const __m128i covered =
        _mm_adds_epu16(_mm_mullo_epi16(alpha, paint.alphaWhole), _mm_mulhi_epu16(alpha, paint.alphaFraction));
    const __m128i keep = _mm_xor_si128(covered, _mm_set1_epi32(-1));  // 65535 - covered
    const __m128i drawn = _mm_mulhi_epu16(_mm_slli_epi16(s, 8), paint.factors);
    const __m128i kept = _mm_mulhi_epu16(_mm_slli_epi16(d, 8), keep);
    return _mm_srli_epi16(_mm_adds_epu16(_mm_adds_epu16(drawn, kept), _mm_set1_epi16(128)), 8);
}

// --- Flat fills ------------------------------------------------------------------

// A flat fill (Fill) in 16-bit lanes, two pixels of B, G, R, X: per channel
// out = (c + 32768 + d keep) >> 16 exactly, the X lanes 0. Only for a keep
// below 65536 (a fill that lets the screen through whole is left to the
// plain integers).
//
// In general from the product's two halves: with c + 32768 = high 65536 +
// low, the sum's high half is hi(d keep) + high, plus 1 where lo(d keep) +
// low carries, which is where lo(d keep) > 65535 - low.
//
// With one multiply where every c is a whole number of 256ths (black at any
// alpha, the orbit disc; any colour opaque): with d in the lanes' high bytes,
// hi(256 d keep) is q = floor(d keep / 256), and the sum is 256 (q + (c +
// 32768) / 256) + r with r below 256, so its high half is (q + (c + 32768) /
// 256) >> 8; the sum in the parentheses stays below 65536 because the result
// is at most 255.
struct FillLanes {
    __m128i keep;
    bool oneMultiply;
    __m128i highPlusOne;    // high + 1: a lane that does not carry takes 1 back
    __m128i lowComplement;  // 65535 - low
    __m128i addend;         // (c + 32768) / 256, for one multiply
};

inline FillLanes fillLanes(const Fill& fill) {
    // Each made as one pixel's four lanes in an integer, then set twice.
    auto lanes = [](std::uint64_t blue, std::uint64_t green, std::uint64_t red, std::uint64_t x) {
        return _mm_set1_epi64x(static_cast<long long>(blue | (green << 16) | (red << 32) | (x << 48)));
    };
    auto high = [](std::uint32_t colour) { return std::uint64_t{((colour + 32768u) >> 16) + 1}; };
    auto complement = [](std::uint32_t colour) {
        return std::uint64_t{0xFFFFu - ((colour + 32768u) & 0xFFFFu)};
    };
    auto eighth = [](std::uint32_t colour) { return std::uint64_t{(colour + 32768u) >> 8}; };
    FillLanes made;
    made.keep = lanes(fill.keep, fill.keep, fill.keep, 0);
    made.oneMultiply = ((fill.red | fill.green | fill.blue) & 255u) == 0;
    made.highPlusOne = lanes(high(fill.blue), high(fill.green), high(fill.red), 1);
    made.lowComplement = lanes(complement(fill.blue), complement(fill.green), complement(fill.red), 0xFFFF);
    made.addend = lanes(eighth(fill.blue), eighth(fill.green), eighth(fill.red), 0);
    return made;
}

// The fill over screen pixels d in 16-bit lanes.
inline __m128i fillOver(__m128i d, const FillLanes& lanes) {
    const __m128i low = _mm_mullo_epi16(d, lanes.keep);
    const __m128i high = _mm_mulhi_epu16(d, lanes.keep);
    const __m128i noCarry = _mm_cmpeq_epi16(_mm_subs_epu16(low, lanes.lowComplement), _mm_setzero_si128());
    return _mm_add_epi16(_mm_add_epi16(high, lanes.highPlusOne), noCarry);
}

// The same with one multiply, for screen pixels d in the lanes' high bytes.
inline __m128i fillOverHigh(__m128i d, const FillLanes& lanes) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_mulhi_epu16(d, lanes.keep), lanes.addend), 8);
}

// --- Smoothing -----------------------------------------------------------------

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

// One smoothed pixel anywhere (u, v in 16.16, moved half a texel back so that
// texel centres sit on whole numbers): texels outside the picture take its
// edge.
inline void smoothPixel(std::uint32_t* dst, const Image& image, std::int64_t u, std::int64_t v,
                        const Paint& paint) {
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

// The inner run two pixels at a time (four with AVX2), the odd one last.
inline void smoothRun(SmoothRun run, const Paint& paint) {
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

}  // namespace platform_internal

#endif  // TROVIK_SSE2
