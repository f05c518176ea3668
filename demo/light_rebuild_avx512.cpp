// The rebuild's kernels for AVX-512: sixteen pixels a vector.
//
// The square root comes from the reciprocal estimate y = (1 + a)/√s, |a| ≤ 2^-14, and one
// Newton step folded into the product with the falloff: with r = fl(s·y), t = fl(3 − r·y)
// (fused) and h = fl(falloff)/2, the distance fl(fl(r·h)·t) is
// √s × falloff × (1 + δ1/2 − 3a²/2 − a³/2 + δ2 + δ3 + δ4 + δf), where δ1 … δ4 are the roundings
// of r, t and the two products and δf the falloff's own, each 2^-24 at most: a relative
// 4.5 × 2^-24 + 2^-27.4 < 2^-21 in all, inside SINGLE_GUARD's 2^-19. s itself is a whole number
// below 2^24, exact in single precision, and so are the steps that carry it along the row.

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
    const __m512 first = _mm512_add_ps(_mm512_set1_ps(static_cast<float>(begin)),
                                       _mm512_setr_ps(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
    // s at dx and the step to s at dx + 16, (dx + 16)² − dx² = 32·dx + 256, which grows by 512.
    __m512 squared = _mm512_fmadd_ps(first, first, _mm512_set1_ps(static_cast<float>(dy) * static_cast<float>(dy)));
    __m512 step = _mm512_fmadd_ps(first, _mm512_set1_ps(32.0f), _mm512_set1_ps(256.0f));
    const __m512 step_growth = _mm512_set1_ps(512.0f);
    const __m512 half_falloff = _mm512_set1_ps(rule.falloff_single * 0.5f);
    const __m512 three = _mm512_set1_ps(3.0f);
    // A power of two, so the margin d × guard is exact.
    const __m512 guard = _mm512_set1_ps(SINGLE_GUARD);
    const __m512i intensity = _mm512_set1_epi32(static_cast<int>(rule.intensity));
    // The unsure lanes are mended after the loop, so that no call inside it spills the vectors.
    UnsureLanes unsure[MAX_UNSURE_VECTORS];
    int count = 0;
    for (std::int32_t dx = begin; dx < end; dx += 16) {
        const __m512 estimate = _mm512_rsqrt14_ps(squared);
        const __m512 root = _mm512_mul_ps(squared, estimate);
        const __m512 newton = _mm512_fnmadd_ps(root, estimate, three);
        const __m512 distance = _mm512_mul_ps(_mm512_mul_ps(root, half_falloff), newton);
        const __m512 margin = _mm512_mul_ps(distance, guard);
        const __m512i low = _mm512_cvtps_epi32(_mm512_sub_ps(distance, margin));
        const __m512i high = _mm512_cvtps_epi32(_mm512_add_ps(distance, margin));
        const __m512i level = _mm512_max_epi32(_mm512_sub_epi32(intensity, high), _mm512_setzero_si512());
        _mm_storeu_si128(reinterpret_cast<__m128i*>(alpha + dx), _mm512_cvtusepi32_epi8(level));
        const unsigned lanes = _mm512_cmpneq_epi32_mask(low, high);
        unsure[count] = {dx, lanes};
        count += lanes != 0;
        squared = _mm512_add_ps(squared, step);
        step = _mm512_add_ps(step, step_growth);
    }
    mend_unsure(rule, dy, end, unsure, count, alpha);
}

// Sixteen alphas a load, each broadcast to the four 16-byte lanes, where one shuffle puts byte
// 4j + 3 of lane l over the colour from alpha 4l + j (or 15 − 4l − j, mirrored, left of the
// centre): a load and a shuffle a store.
void expand_row_avx512(std::uint32_t* pixels, const std::uint8_t* alpha, std::int32_t width, std::int32_t centre_x,
                       std::uint32_t colour) {
    const __m512i colours = _mm512_set1_epi32(static_cast<int>(colour));
    constexpr __mmask64 ALPHA_BYTES = 0x8888888888888888;
    // Only the top byte of each word counts; the mask keeps the colour in the others.
    const __m512i forward = _mm512_set_epi32(15 << 24, 14 << 24, 13 << 24, 12 << 24, 11 << 24, 10 << 24, 9 << 24, 8 << 24,
                                             7 << 24, 6 << 24, 5 << 24, 4 << 24, 3 << 24, 2 << 24, 1 << 24, 0);
    const __m512i mirrored = _mm512_set_epi32(0, 1 << 24, 2 << 24, 3 << 24, 4 << 24, 5 << 24, 6 << 24, 7 << 24, 8 << 24,
                                              9 << 24, 10 << 24, 11 << 24, 12 << 24, 13 << 24, 14 << 24, 15 << 24);
    auto store = [&](std::int32_t column, const std::uint8_t* from, __m512i order) {
        const __m512i bytes = _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
        _mm512_storeu_si512(pixels + column, _mm512_mask_shuffle_epi8(colours, ALPHA_BYTES, bytes, order));
    };
    std::int32_t column = 0;
    for (; column + 16 <= centre_x; column += 16) store(column, alpha + (centre_x - column - 15), mirrored);
    for (; column < centre_x; ++column) pixels[column] = static_cast<std::uint32_t>(alpha[centre_x - column]) << 24 | colour;
    for (; column + 16 <= width; column += 16) store(column, alpha + (column - centre_x), forward);
    for (; column < width; ++column) pixels[column] = static_cast<std::uint32_t>(alpha[column - centre_x]) << 24 | colour;
}

#endif
