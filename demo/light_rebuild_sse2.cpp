// The rebuild's kernels for SSE2, which every x86-64 processor runs: four pixels a vector.
//
// The distance is fl(fl(√s) × fl(falloff)) in single precision: s < 2^24 is exact, the square
// root and the product are correctly rounded, so with the rounding of the falloff the distance
// is off by three roundings, a relative 3 × 2^-24 < 2^-22, inside SINGLE_GUARD's 2^-19.

#if defined(__x86_64__)

#include <emmintrin.h>

#include "demo/light_rebuild.h"
#include "demo/rebuild_vectors.h"

namespace {

// The alphas of four pixels from their distances, and a mask of the ones too near a rounding
// boundary to trust.
struct Four {
    __m128i alpha;  // in 32-bit lanes, each 0 or more
    int unsure;     // bit j for lane j
};

Four four_alphas(__m128 squared, __m128 falloff, __m128i intensity) {
    const __m128 distance = _mm_mul_ps(_mm_sqrt_ps(squared), falloff);
    const __m128i low = _mm_cvtps_epi32(_mm_mul_ps(distance, _mm_set1_ps(1 - SINGLE_GUARD)));
    const __m128i high = _mm_cvtps_epi32(_mm_mul_ps(distance, _mm_set1_ps(1 + SINGLE_GUARD)));
    const int same = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(low, high)));
    __m128i alpha = _mm_sub_epi32(intensity, high);
    alpha = _mm_and_si128(alpha, _mm_cmpgt_epi32(alpha, _mm_setzero_si128()));
    return {alpha, ~same & 0xF};
}

void store_reversed(std::uint32_t* pixels, __m128i words) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels), _mm_shuffle_epi32(words, 0x1B));
}

}  // namespace

void transpose_block_sse2(const std::uint8_t* from, std::uint8_t* to, std::int32_t pitch) {
    __m128i a[16];
    __m128i b[16];
    for (int i = 0; i < 16; ++i) a[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i * pitch));
    // Bytes of row pairs, then 16-bit pairs of pairs, and so on: after each round, entry k holds
    // twice as many rows' bytes of half as many columns.
    for (int k = 0; k < 8; ++k) {
        b[2 * k] = _mm_unpacklo_epi8(a[2 * k], a[2 * k + 1]);
        b[2 * k + 1] = _mm_unpackhi_epi8(a[2 * k], a[2 * k + 1]);
    }
    for (int m = 0; m < 4; ++m) {
        a[4 * m] = _mm_unpacklo_epi16(b[4 * m], b[4 * m + 2]);
        a[4 * m + 1] = _mm_unpackhi_epi16(b[4 * m], b[4 * m + 2]);
        a[4 * m + 2] = _mm_unpacklo_epi16(b[4 * m + 1], b[4 * m + 3]);
        a[4 * m + 3] = _mm_unpackhi_epi16(b[4 * m + 1], b[4 * m + 3]);
    }
    for (int n = 0; n < 2; ++n) {
        for (int q = 0; q < 4; ++q) {
            b[8 * n + 2 * q] = _mm_unpacklo_epi32(a[8 * n + q], a[8 * n + 4 + q]);
            b[8 * n + 2 * q + 1] = _mm_unpackhi_epi32(a[8 * n + q], a[8 * n + 4 + q]);
        }
    }
    for (int p = 0; p < 8; ++p) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 2 * p * pitch), _mm_unpacklo_epi64(b[p], b[8 + p]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + (2 * p + 1) * pitch), _mm_unpackhi_epi64(b[p], b[8 + p]));
    }
}

void alpha_span_sse2(const AlphaRule& rule, std::int32_t dy, std::int32_t begin, std::int32_t end, std::uint8_t* alpha) {
    const __m128 dy_squared = _mm_set1_ps(static_cast<float>(dy) * static_cast<float>(dy));
    const __m128 falloff = _mm_set1_ps(rule.falloff_single);
    const __m128i intensity = _mm_set1_epi32(static_cast<int>(rule.intensity));
    const __m128 four = _mm_set1_ps(4.0f);
    UnsureVectors unsure;
    for (std::int32_t dx = begin; dx < end; dx += 16) {
        __m128 column = _mm_add_ps(_mm_set1_ps(static_cast<float>(dx)), _mm_setr_ps(0, 1, 2, 3));
        Four parts[4];
        for (Four& part : parts) {
            part = four_alphas(_mm_add_ps(_mm_mul_ps(column, column), dy_squared), falloff, intensity);
            column = _mm_add_ps(column, four);
        }
        // Alphas up to 2^20 saturate to 255 through 16 bits.
        const __m128i words = _mm_packs_epi32(parts[0].alpha, parts[1].alpha);
        const __m128i more = _mm_packs_epi32(parts[2].alpha, parts[3].alpha);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(alpha + dx), _mm_packus_epi16(words, more));
        const auto lanes = static_cast<unsigned>(parts[0].unsure | parts[1].unsure << 4 | parts[2].unsure << 8 |
                                                 parts[3].unsure << 12);
        unsure.note(dx, lanes);
    }
    unsure.mend(rule, dy, end, alpha);
}

void expand_row_sse2(std::uint32_t* pixels, const std::uint8_t* alpha, std::int32_t width, std::int32_t centre_x,
                     std::uint32_t colour) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i colours = _mm_set1_epi32(static_cast<int>(colour));
    // Sixteen alphas into four vectors of words with the alpha in the top byte.
    auto expand = [&](const std::uint8_t* from, __m128i words[4]) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i low = _mm_unpacklo_epi8(zero, bytes);
        const __m128i high = _mm_unpackhi_epi8(zero, bytes);
        words[0] = _mm_or_si128(_mm_unpacklo_epi16(zero, low), colours);
        words[1] = _mm_or_si128(_mm_unpackhi_epi16(zero, low), colours);
        words[2] = _mm_or_si128(_mm_unpacklo_epi16(zero, high), colours);
        words[3] = _mm_or_si128(_mm_unpackhi_epi16(zero, high), colours);
    };
    // Left of the centre, right to left in the alphas.
    auto mirrored = [&](std::int32_t column, const std::uint8_t* from) {
        __m128i words[4];
        expand(from, words);
        for (int part = 0; part < 4; ++part) store_reversed(pixels + column + 12 - 4 * part, words[part]);
    };
    auto forward = [&](std::int32_t column, const std::uint8_t* from) {
        __m128i words[4];
        expand(from, words);
        for (int part = 0; part < 4; ++part) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + column + 4 * part), words[part]);
        }
    };
    expand_row_by_sixteen(pixels, alpha, width, centre_x, colour, mirrored, forward);
}

#endif
