// The rebuild's kernels for SSE2, which every x86-64 processor runs: four pixels a vector.
//
// The distance is fl(fl(√s) × fl(falloff)) in single precision: s < 2^24 is exact, the square
// root and the product are correctly rounded, so with the rounding of the falloff the distance
// is off by three roundings, a relative 3 × 2^-24 < 2^-22, inside SINGLE_GUARD's 2^-19.

#if defined(__x86_64__)

#include <emmintrin.h>

#include "demo/light_rebuild.h"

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

}  // namespace

void alpha_span_sse2(const AlphaRule& rule, std::int32_t dy, std::int32_t begin, std::int32_t end, std::uint8_t* alpha) {
    const __m128 dy_squared = _mm_set1_ps(static_cast<float>(dy) * static_cast<float>(dy));
    const __m128 falloff = _mm_set1_ps(rule.falloff_single);
    const __m128i intensity = _mm_set1_epi32(static_cast<int>(rule.intensity));
    const __m128 four = _mm_set1_ps(4.0f);
    // The unsure lanes are mended after the loop, so that no call inside it spills the vectors.
    std::uint16_t unsure[LIGHT_SIDE / 16 + 2];
    int vectors = 0;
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
        unsure[vectors++] = static_cast<std::uint16_t>(parts[0].unsure | parts[1].unsure << 4 | parts[2].unsure << 8 |
                                                       parts[3].unsure << 12);
    }
    mend_unsure(rule, dy, begin, end, unsure, vectors, alpha);
}

void mirror_row_sse2(std::uint8_t* row, std::int32_t centre_x) {
    std::int32_t column = 0;
    for (; column + 16 <= centre_x; column += 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + (2 * centre_x - column - 15)));
        // Sixteen bytes reversed: the bytes of each 16-bit lane swapped, then the lanes.
        bytes = _mm_or_si128(_mm_slli_epi16(bytes, 8), _mm_srli_epi16(bytes, 8));
        bytes = _mm_shufflehi_epi16(_mm_shufflelo_epi16(bytes, 0x1B), 0x1B);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + column), _mm_shuffle_epi32(bytes, 0x4E));
    }
    for (; column < centre_x; ++column) row[column] = row[2 * centre_x - column];
}

void expand_row_sse2(std::uint32_t* pixels, const std::uint8_t* row, std::int32_t width, std::uint32_t colour) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i colours = _mm_set1_epi32(static_cast<int>(colour));
    std::int32_t column = 0;
    for (; column + 16 <= width; column += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + column));
        const __m128i low = _mm_unpacklo_epi8(zero, bytes);
        const __m128i high = _mm_unpackhi_epi8(zero, bytes);
        auto* out = reinterpret_cast<__m128i*>(pixels + column);
        _mm_storeu_si128(out, _mm_or_si128(_mm_unpacklo_epi16(zero, low), colours));
        _mm_storeu_si128(out + 1, _mm_or_si128(_mm_unpackhi_epi16(zero, low), colours));
        _mm_storeu_si128(out + 2, _mm_or_si128(_mm_unpacklo_epi16(zero, high), colours));
        _mm_storeu_si128(out + 3, _mm_or_si128(_mm_unpackhi_epi16(zero, high), colours));
    }
    for (; column < width; ++column) pixels[column] = static_cast<std::uint32_t>(row[column]) << 24 | colour;
}

#endif
