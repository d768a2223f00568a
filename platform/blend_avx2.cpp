// The blend kernels in AVX2 lanes: the twins of the busiest SSE2 loops (the
// picture as stored over the screen, a flat colour over it, and the
// smoothing of scaled and turned pictures), taking twice the pixels a step. Each 128-bit half does
// what the SSE2 loop does, step by step, so the bytes come out the same.
// The functions are built for AVX2 whatever the build's own target, and run
// only where hasAvx2 says the machine has it.
//
// Relies on: blend_sse2.h (SmoothRun, groupShows, FillLanes; the SSE2 loops
// that call these and finish the pixels left over), blend.h (Paint, Fill).
#include "blend_sse2.h"

#if defined(TROVIK_AVX2)

namespace platform_internal {

namespace {

// keptLanes over eight pixels' channels at a time.
TROVIK_AVX2_FUNCTION inline __m256i keptLanesAvx2(__m256i s, __m256i d) {
    const __m256i keep = _mm256_sub_epi16(_mm256_set1_epi16(255),
                                          _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, 0xFF), 0xFF));
    return _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(d, keep), _mm256_set1_epi16(128)),
                              _mm256_set1_epi16(257));
}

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

// fillOver on eight pixels' channels at a time.
TROVIK_AVX2_FUNCTION inline __m256i fillOverAvx2(__m256i d, __m256i keep, __m256i highPlusOne,
                                                 __m256i lowComplement) {
    const __m256i low = _mm256_mullo_epi16(d, keep);
    const __m256i high = _mm256_mulhi_epu16(d, keep);
    const __m256i noCarry = _mm256_cmpeq_epi16(_mm256_subs_epu16(low, lowComplement), _mm256_setzero_si256());
    return _mm256_add_epi16(_mm256_add_epi16(high, highPlusOne), noCarry);
}

// fillOverHigh on eight pixels' channels at a time.
TROVIK_AVX2_FUNCTION inline __m256i fillOverHighAvx2(__m256i d, __m256i keep, __m256i addend) {
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mulhi_epu16(d, keep), addend), 8);
}

// Texels a[0], a[1], b[0], b[1].
inline __m128i texelPairs(const std::uint32_t* a, const std::uint32_t* b) {
    const __m128d low = _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)));
    return _mm_castpd_si128(_mm_loadh_pd(low, reinterpret_cast<const double*>(b)));
}

}  // namespace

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

TROVIK_AVX2_FUNCTION int fillSpanAvx2(std::uint32_t* dst, int n, const Fill& fill) {
    const FillLanes narrow = fillLanes(fill);
    const __m256i keep = _mm256_broadcastsi128_si256(narrow.keep);
    const __m256i zero = _mm256_setzero_si256();
    int i = 0;
    if (narrow.oneMultiply) {
        const __m256i addend = _mm256_broadcastsi128_si256(narrow.addend);
        for (; i + 8 <= n; i += 8) {
            const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
            const __m256i out =
                _mm256_packus_epi16(fillOverHighAvx2(_mm256_unpacklo_epi8(zero, d), keep, addend),
                                    fillOverHighAvx2(_mm256_unpackhi_epi8(zero, d), keep, addend));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), out);
        }
        return i;
    }
    const __m256i highPlusOne = _mm256_broadcastsi128_si256(narrow.highPlusOne);
    const __m256i lowComplement = _mm256_broadcastsi128_si256(narrow.lowComplement);
    for (; i + 8 <= n; i += 8) {
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        const __m256i out = _mm256_packus_epi16(
            fillOverAvx2(_mm256_unpacklo_epi8(d, zero), keep, highPlusOne, lowComplement),
            fillOverAvx2(_mm256_unpackhi_epi8(d, zero), keep, highPlusOne, lowComplement));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), out);
    }
    return i;
}

// Each 128-bit half of an AVX2 register does for two pixels what the SSE2
// smoothPair does.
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

}  // namespace platform_internal

#endif  // TROVIK_AVX2
