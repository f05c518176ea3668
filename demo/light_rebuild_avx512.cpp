// The rebuild's kernels for AVX-512: sixteen pixels a vector.
//
// The square root comes from the reciprocal estimate y = (1 + a)/√s, |a| ≤ 2^-14, and one
// Newton step folded into the product with the falloff: with r = fl(s·y), t = fl(3 − r·y)
// (fused) and h = fl(falloff)/2, the distance fl(fl(r·h)·t) is
// √s × falloff × (1 + δ1/2 − 3a²/2 − a³/2 + δ2 + δ3 + δ4 + δf), where δ1 … δ4 are the roundings
// of r, t and the two products and δf the falloff's own, each 2^-24 at most: a relative
// 4.5 × 2^-24 + 2^-27.4 < 2^-21 in all, inside SINGLE_GUARD's 2^-19. s itself is a whole number
// below 2^24, exact in single precision, and so are the steps that carry it along the row.
// d × (1 ∓ 2^-19) are rounded to whole numbers with ROUNDER, one fused multiply-add each.

#if defined(__x86_64__)

// GCC 12.2's own AVX-512 headers trip -W(maybe-)uninitialized on their placeholder "undefined"
// vectors (GCC bug 105593); the warnings say nothing about this file.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>

#include "demo/light_rebuild.h"
#include "demo/rebuild_vectors.h"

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
    const __m512 below = _mm512_set1_ps(1.0f - SINGLE_GUARD);
    const __m512 above = _mm512_set1_ps(1.0f + SINGLE_GUARD);
    const __m512 rounder = _mm512_set1_ps(ROUNDER);
    const __m512i level_base = _mm512_set1_epi32(ROUNDER_WORD + static_cast<std::int32_t>(rule.intensity));
    UnsureVectors unsure;
    for (std::int32_t dx = begin; dx < end; dx += 16) {
        const __m512 estimate = _mm512_rsqrt14_ps(squared);
        const __m512 root = _mm512_mul_ps(squared, estimate);
        const __m512 newton = _mm512_fnmadd_ps(root, estimate, three);
        const __m512 distance = _mm512_mul_ps(_mm512_mul_ps(root, half_falloff), newton);
        const __m512 low = _mm512_fmadd_ps(distance, below, rounder);
        const __m512 high = _mm512_fmadd_ps(distance, above, rounder);
        const __m512i level = _mm512_max_epi32(_mm512_sub_epi32(level_base, _mm512_castps_si512(high)), _mm512_setzero_si512());
        _mm_storeu_si128(reinterpret_cast<__m128i*>(alpha + dx), _mm512_cvtusepi32_epi8(level));
        // Unordered counts as unsure: s = 0 gives no distance.
        const unsigned lanes = _mm512_cmp_ps_mask(low, high, _CMP_NEQ_UQ);
        unsure.note(dx, lanes);
        squared = _mm512_add_ps(squared, step);
        step = _mm512_add_ps(step, step_growth);
    }
    unsure.mend(rule, dy, end, alpha);
}

// Sixteen alphas a load, each broadcast to the four 16-byte lanes, where one shuffle puts byte
// 4j + 3 of lane l over the colour from alpha 4l + j (or 15 − 4l − j, mirrored, left of the
// centre): a load and a shuffle a store.
template <bool AROUND_CACHES>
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
        const __m512i words = _mm512_mask_shuffle_epi8(colours, ALPHA_BYTES, bytes, order);
        if constexpr (AROUND_CACHES) {
            if (reinterpret_cast<std::uintptr_t>(pixels + column) % 64 == 0) {
                _mm512_stream_si512(reinterpret_cast<__m512i*>(pixels + column), words);
                return;
            }
        }
        _mm512_storeu_si512(pixels + column, words);
    };
    // The walk of expand_row_by_sixteen (rebuild_vectors.h), unrolled: with one store a step, the
    // loops would otherwise spend about as many instructions on their own upkeep as on stores.
    std::int32_t column = 0;
#pragma GCC unroll 4
    for (; column + 16 <= centre_x; column += 16) store(column, alpha + (centre_x - column - 15), mirrored);
    for (; column < centre_x; ++column) pixels[column] = static_cast<std::uint32_t>(alpha[centre_x - column]) << 24 | colour;
#pragma GCC unroll 4
    for (; column + 16 <= width; column += 16) store(column, alpha + (column - centre_x), forward);
    for (; column < width; ++column) pixels[column] = static_cast<std::uint32_t>(alpha[column - centre_x]) << 24 | colour;
}

template void expand_row_avx512<false>(std::uint32_t*, const std::uint8_t*, std::int32_t, std::int32_t, std::uint32_t);
template void expand_row_avx512<true>(std::uint32_t*, const std::uint8_t*, std::int32_t, std::int32_t, std::uint32_t);

// Four rows a register, a 128-bit lane each. The 16 × 16 block is then 4 × 4 blocks of 4 × 4
// bytes, each a dword of a row: a dword permutation gathers each small block into a lane, a byte
// shuffle transposes it there, the lanes are transposed across the four registers, and a second
// dword permutation puts each output row's four dwords together. 20 operations where SSE2 takes 64.
void transpose_block_avx512(const std::uint8_t* from, std::uint8_t* to, std::int32_t pitch) {
    auto row = [&](int i) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i * pitch)); };
    __m512i block[4];
    for (int q = 0; q < 4; ++q) {
        __m512i rows = _mm512_castsi128_si512(row(4 * q));
        rows = _mm512_inserti32x4(rows, row(4 * q + 1), 1);
        rows = _mm512_inserti32x4(rows, row(4 * q + 2), 2);
        block[q] = _mm512_inserti32x4(rows, row(4 * q + 3), 3);
    }
    // dword 4l + c (row l, columns 4c to 4c + 3) to dword 4c + l.
    const __m512i lanes_by_column = _mm512_setr_epi32(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    // Within a lane, byte 4r + c to byte 4c + r.
    const __m512i small_transpose = _mm512_broadcast_i32x4(_mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15));
    for (__m512i& rows : block) rows = _mm512_shuffle_epi8(_mm512_permutexvar_epi32(lanes_by_column, rows), small_transpose);
    // Lane c of register q now holds output rows 4c to 4c + 3 over input rows 4q to 4q + 3.
    const __m512i low01 = _mm512_shuffle_i64x2(block[0], block[1], 0x44);   // lanes 0, 1 of 0, then of 1
    const __m512i high01 = _mm512_shuffle_i64x2(block[0], block[1], 0xEE);  // lanes 2, 3
    const __m512i low23 = _mm512_shuffle_i64x2(block[2], block[3], 0x44);
    const __m512i high23 = _mm512_shuffle_i64x2(block[2], block[3], 0xEE);
    const __m512i by_column[4] = {
        _mm512_shuffle_i64x2(low01, low23, 0x88),    // lane 0 of registers 0, 1, 2, 3
        _mm512_shuffle_i64x2(low01, low23, 0xDD),    // lane 1
        _mm512_shuffle_i64x2(high01, high23, 0x88),  // lane 2
        _mm512_shuffle_i64x2(high01, high23, 0xDD),  // lane 3
    };
    for (int c = 0; c < 4; ++c) {
        // Lane q, dword r of by_column[c] is output row 4c + r over input rows 4q to 4q + 3.
        const __m512i rows = _mm512_permutexvar_epi32(lanes_by_column, by_column[c]);
        std::uint8_t* const out = to + 4 * c * pitch;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm512_castsi512_si128(rows));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + pitch), _mm512_extracti32x4_epi32(rows, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * pitch), _mm512_extracti32x4_epi32(rows, 2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * pitch), _mm512_extracti32x4_epi32(rows, 3));
    }
}

#endif
