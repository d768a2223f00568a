// The blend kernels in SSE2 lanes, which every x86-64 has: the picture as
// stored over the screen four pixels at a time (eight where the machine has
// AVX2, blend_avx2.cpp), the rest in plain integers; tinted and faded
// pictures four pixels at a time, the odd ones one by one; and a flat colour
// (an oval's inside) like the picture as stored.
//
// Relies on: blend_sse2.h (the lanes' arithmetic), blend.h.
#include "blend_sse2.h"

#if defined(TROVIK_SSE2)

namespace platform_internal {

void blendPlain(std::uint32_t* __restrict dst, const std::uint32_t* __restrict src, int n) {
    int i = 0;
#if defined(TROVIK_AVX2)
    if (hasAvx2()) i = blendPlainAvx2(dst, src, n);
#endif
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
    blendPlainIntegers(dst, src, i, n);
}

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

void fillSpanLanes(std::uint32_t* dst, int n, const Fill& fill) {
    if (fill.keep > 0xFFFFu) {
        fillSpanIntegers(dst, 0, n, fill);
        return;
    }
    int i = 0;
#if defined(TROVIK_AVX2)
    if (hasAvx2()) i = fillSpanAvx2(dst, n, fill);
#endif
    const FillLanes lanes = fillLanes(fill);
    const __m128i zero = _mm_setzero_si128();
    if (lanes.oneMultiply) {
        for (; i + 4 <= n; i += 4) {
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
            const __m128i low = fillOverHigh(_mm_unpacklo_epi8(zero, d), lanes);
            const __m128i high = fillOverHigh(_mm_unpackhi_epi8(zero, d), lanes);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(low, high));
        }
    }
    for (; i + 4 <= n; i += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        const __m128i low = fillOver(_mm_unpacklo_epi8(d, zero), lanes);
        const __m128i high = fillOver(_mm_unpackhi_epi8(d, zero), lanes);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(low, high));
    }
    fillSpanIntegers(dst, i, n, fill);
}

}  // namespace platform_internal

#endif  // TROVIK_SSE2
