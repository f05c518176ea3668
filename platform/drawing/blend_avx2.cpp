// The AVX2 blend kernel; this file alone is compiled with -mavx2, and blend.cpp calls it only
// on processors that have AVX2.
#include <immintrin.h>

#include "platform/drawing/blend.h"

namespace {

// Eight pixels at once. Blue and red sit in the even 16-bit lanes, green and alpha in the odd
// ones. The low 16 bits of (s − d) × a hold ⌊(s − d) × a / 256⌋ modulo 256 in their high byte,
// and since the blended channel d + ⌊(s − d) × a / 256⌋ lies in 0..255, adding that byte to d's
// byte modulo 256 gives it exactly, with no carry into the next channel. Alpha's lane is
// multiplied by 0, which keeps the destination's alpha.
__m256i blend8(__m256i s, __m256i d) {
    const __m256i low_bytes = _mm256_set1_epi32(0x00FF00FF);
    // The source's alpha byte in the low byte of both 16-bit lanes of its pixel.
    const __m256i alpha_twice = _mm256_setr_epi8(3, -128, 3, -128, 7, -128, 7, -128, 11, -128, 11, -128, 15, -128, 15, -128,
                                                 3, -128, 3, -128, 7, -128, 7, -128, 11, -128, 11, -128, 15, -128, 15, -128);
    const __m256i alpha_both = _mm256_shuffle_epi8(s, alpha_twice);
    const __m256i alpha_low = _mm256_srli_epi32(s, 24);

    const __m256i br_difference = _mm256_sub_epi16(_mm256_and_si256(s, low_bytes), _mm256_and_si256(d, low_bytes));
    const __m256i br_step = _mm256_srli_epi16(_mm256_mullo_epi16(br_difference, alpha_both), 8);
    const __m256i ga_difference = _mm256_sub_epi16(_mm256_srli_epi16(s, 8), _mm256_srli_epi16(d, 8));
    const __m256i ga_step = _mm256_andnot_si256(low_bytes, _mm256_mullo_epi16(ga_difference, alpha_low));

    return _mm256_add_epi8(d, _mm256_or_si256(br_step, ga_step));
}

}  // namespace

void blend_row_avx2(std::uint32_t* dst, const std::uint32_t* src, std::size_t count) {
    const __m256i alpha_mask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    std::size_t i = 0;
    // Sixteen pixels a step, with one test and one branch for both halves.
    for (; i + 16 <= count; i += 16) {
        const __m256i s0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        const __m256i s1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i + 8));
        // Most of a light's picture is transparent: skip such pixels without touching dst.
        if (_mm256_testz_si256(_mm256_or_si256(s0, s1), alpha_mask)) continue;
        const __m256i d0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        const __m256i d1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i + 8));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), blend8(s0, d0));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i + 8), blend8(s1, d1));
    }
    if (i + 8 <= count) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        if (!_mm256_testz_si256(s, alpha_mask)) {
            const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), blend8(s, d));
        }
        i += 8;
    }
    if (i < count) {
        // Masked loads and stores touch only the remaining 1 to 7 pixels.
        const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(count - i)), lanes);
        const __m256i s = _mm256_maskload_epi32(reinterpret_cast<const int*>(src + i), mask);
        if (_mm256_testz_si256(s, alpha_mask)) return;
        const __m256i d = _mm256_maskload_epi32(reinterpret_cast<const int*>(dst + i), mask);
        _mm256_maskstore_epi32(reinterpret_cast<int*>(dst + i), mask, blend8(s, d));
    }
}
