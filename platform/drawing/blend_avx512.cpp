// The AVX-512BW blend kernel; this file alone is compiled for AVX-512, and blend.cpp calls it
// only on processors that have AVX-512F, BW and VL.
// GCC 12.2's own AVX-512 headers trip -Wmaybe-uninitialized on their placeholder "undefined"
// vectors (GCC bug 105593); the warning says nothing about this file.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include "platform/drawing/blend.h"

namespace {

// Sixteen pixels at once, laid out as in the SSE2 kernel: blue and red in the even 16-bit
// lanes, green and alpha in the odd ones, where d × 256 + (s − d) × a fits 16 bits exactly.
__m512i blend16(__m512i s, __m512i d) {
    const __m512i low_bytes = _mm512_set1_epi32(0x00FF00FF);
    const __m512i alpha_low = _mm512_srli_epi32(s, 24);
    const __m512i alpha_both = _mm512_or_si512(alpha_low, _mm512_slli_epi32(alpha_low, 16));

    const __m512i br_difference =
        _mm512_sub_epi16(_mm512_and_si512(s, low_bytes), _mm512_and_si512(d, low_bytes));
    const __m512i br = _mm512_add_epi16(_mm512_slli_epi16(d, 8), _mm512_mullo_epi16(br_difference, alpha_both));

    const __m512i ga_difference = _mm512_sub_epi16(_mm512_srli_epi16(s, 8), _mm512_srli_epi16(d, 8));
    const __m512i ga = _mm512_add_epi16(_mm512_andnot_si512(low_bytes, d), _mm512_mullo_epi16(ga_difference, alpha_low));

    return _mm512_or_si512(_mm512_srli_epi16(br, 8), _mm512_andnot_si512(low_bytes, ga));
}

}  // namespace

void blend_row_avx512(std::uint32_t* dst, const std::uint32_t* src, std::size_t count) {
    const __m512i alpha_mask = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m512i s = _mm512_loadu_si512(src + i);
        // Sixteen transparent pixels are skipped at once. Otherwise all sixteen are written:
        // a transparent one blends to its own value, and plain stores are much cheaper than
        // masked ones on some processors (AMD's among them).
        if (_mm512_test_epi32_mask(s, alpha_mask) == 0) continue;
        const __m512i d = _mm512_loadu_si512(dst + i);
        _mm512_storeu_si512(dst + i, blend16(s, d));
    }
    if (i < count) {
        const auto remaining = static_cast<__mmask16>((1u << (count - i)) - 1);
        const __m512i s = _mm512_maskz_loadu_epi32(remaining, src + i);
        const __mmask16 visible = _mm512_test_epi32_mask(s, alpha_mask);
        if (visible == 0) return;
        const __m512i d = _mm512_maskz_loadu_epi32(visible, dst + i);
        _mm512_mask_storeu_epi32(dst + i, visible, blend16(s, d));
    }
}
