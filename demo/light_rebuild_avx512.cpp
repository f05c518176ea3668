// The rebuild's kernels for AVX-512: sixteen pixels a vector.
//
// The square root comes from the reciprocal estimate, relative error a with |a| ≤ 2^-14, and one
// Newton step: with y ≈ 1/√s, r = fl(s·y), e = fl(1 − r·y) (fused) and rf = fl(r × falloff),
// the distance fl(rf + rf/2 × e) is √s × falloff × (1 − 3a²/2 + δ) with δ gathering six roundings
// of 2^-24 each, the falloff's own included: a relative 2^-27 + 6 × 2^-24 < 2^-21 at most,
// inside SINGLE_GUARD's 2^-19.

#if defined(__x86_64__)

// GCC 12.2's own AVX-512 headers trip -Wmaybe-uninitialized on their placeholder "undefined"
// vectors (GCC bug 105593); the warning says nothing about this file.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include "demo/light_rebuild.h"

void alpha_span_avx512(const AlphaRule& rule, std::int32_t dy, std::int32_t begin, std::int32_t end,
                       std::uint8_t* alpha) {
    const __m512 dy_squared = _mm512_set1_ps(static_cast<float>(dy) * static_cast<float>(dy));
    const __m512 falloff = _mm512_set1_ps(rule.falloff_single);
    const __m512 one = _mm512_set1_ps(1.0f);
    const __m512 half = _mm512_set1_ps(0.5f);
    const __m512 low_scale = _mm512_set1_ps(1 - SINGLE_GUARD);
    const __m512 high_scale = _mm512_set1_ps(1 + SINGLE_GUARD);
    const __m512i intensity = _mm512_set1_epi32(static_cast<int>(rule.intensity));
    const __m512 sixteen = _mm512_set1_ps(16.0f);
    __m512 column = _mm512_add_ps(_mm512_set1_ps(static_cast<float>(begin)),
                                  _mm512_setr_ps(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
    // The unsure lanes are mended after the loop, so that no call inside it spills the vectors.
    UnsureLanes unsure[MAX_UNSURE_VECTORS];
    int count = 0;
    for (std::int32_t dx = begin; dx < end; dx += 16) {
        const __m512 squared = _mm512_fmadd_ps(column, column, dy_squared);
        const __m512 estimate = _mm512_rsqrt14_ps(squared);
        const __m512 root = _mm512_mul_ps(squared, estimate);
        const __m512 residual = _mm512_fnmadd_ps(root, estimate, one);
        const __m512 scaled = _mm512_mul_ps(root, falloff);
        const __m512 distance = _mm512_fmadd_ps(_mm512_mul_ps(scaled, half), residual, scaled);
        const __m512i low = _mm512_cvtps_epi32(_mm512_mul_ps(distance, low_scale));
        const __m512i high = _mm512_cvtps_epi32(_mm512_mul_ps(distance, high_scale));
        const __m512i level = _mm512_max_epi32(_mm512_sub_epi32(intensity, high), _mm512_setzero_si512());
        _mm_storeu_si128(reinterpret_cast<__m128i*>(alpha + dx), _mm512_cvtusepi32_epi8(level));
        const unsigned lanes = _mm512_cmpneq_epi32_mask(low, high);
        unsure[count] = {dx, lanes};
        count += lanes != 0;
        column = _mm512_add_ps(column, sixteen);
    }
    mend_unsure(rule, dy, end, unsure, count, alpha);
}

// One 64-byte load of alphas for four 64-byte stores of words; left of the centre the bytes are
// reversed within each 16-byte lane and the lanes taken from the top down.
void expand_row_avx512(std::uint32_t* pixels, const std::uint8_t* alpha, std::int32_t width, std::int32_t centre_x,
                       std::uint32_t colour) {
    const __m512i colours = _mm512_set1_epi32(static_cast<int>(colour));
    const __m512i reverse = _mm512_set4_epi32(0x00010203, 0x04050607, 0x08090A0B, 0x0C0D0E0F);  // bytes 15 … 0
    auto words = [&](__m128i bytes) { return _mm512_or_si512(_mm512_slli_epi32(_mm512_cvtepu8_epi32(bytes), 24), colours); };
    std::int32_t column = 0;
    for (; column + 64 <= centre_x; column += 64) {
        const __m512i bytes = _mm512_shuffle_epi8(_mm512_loadu_si512(alpha + (centre_x - column - 63)), reverse);
        _mm512_storeu_si512(pixels + column, words(_mm512_extracti32x4_epi32(bytes, 3)));
        _mm512_storeu_si512(pixels + column + 16, words(_mm512_extracti32x4_epi32(bytes, 2)));
        _mm512_storeu_si512(pixels + column + 32, words(_mm512_extracti32x4_epi32(bytes, 1)));
        _mm512_storeu_si512(pixels + column + 48, words(_mm512_castsi512_si128(bytes)));
    }
    for (; column < centre_x; ++column) pixels[column] = static_cast<std::uint32_t>(alpha[centre_x - column]) << 24 | colour;
    for (; column + 64 <= width; column += 64) {
        const __m512i bytes = _mm512_loadu_si512(alpha + (column - centre_x));
        _mm512_storeu_si512(pixels + column, words(_mm512_castsi512_si128(bytes)));
        _mm512_storeu_si512(pixels + column + 16, words(_mm512_extracti32x4_epi32(bytes, 1)));
        _mm512_storeu_si512(pixels + column + 32, words(_mm512_extracti32x4_epi32(bytes, 2)));
        _mm512_storeu_si512(pixels + column + 48, words(_mm512_extracti32x4_epi32(bytes, 3)));
    }
    for (; column < width; ++column) pixels[column] = static_cast<std::uint32_t>(alpha[column - centre_x]) << 24 | colour;
}

#endif
