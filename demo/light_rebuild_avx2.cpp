// The rebuild's kernels for AVX2: eight pixels a vector, with the same arithmetic as the SSE2
// ones: fl(fl(√s) × fl(falloff)) in single precision, off by a relative 3 × 2^-24 at most.

#if defined(__x86_64__)

#include <immintrin.h>

#include "demo/light_rebuild.h"

namespace {

struct Eight {
    __m256i alpha;  // in 32-bit lanes, each 0 or more
    int unsure;     // bit j for lane j
};

Eight eight_alphas(__m256 squared, __m256 falloff, __m256i intensity) {
    const __m256 distance = _mm256_mul_ps(_mm256_sqrt_ps(squared), falloff);
    const __m256i low = _mm256_cvtps_epi32(_mm256_mul_ps(distance, _mm256_set1_ps(1 - SINGLE_GUARD)));
    const __m256i high = _mm256_cvtps_epi32(_mm256_mul_ps(distance, _mm256_set1_ps(1 + SINGLE_GUARD)));
    const int same = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(low, high)));
    const __m256i alpha = _mm256_max_epi32(_mm256_sub_epi32(intensity, high), _mm256_setzero_si256());
    return {alpha, ~same & 0xFF};
}

}  // namespace

void alpha_span_avx2(const AlphaRule& rule, std::int32_t dy, std::int32_t begin, std::int32_t end, std::uint8_t* alpha) {
    const __m256 dy_squared = _mm256_set1_ps(static_cast<float>(dy) * static_cast<float>(dy));
    const __m256 falloff = _mm256_set1_ps(rule.falloff_single);
    const __m256i intensity = _mm256_set1_epi32(static_cast<int>(rule.intensity));
    const __m256 eight = _mm256_set1_ps(8.0f);
    // packs and packus work within 128-bit halves; this puts the sixteen bytes back in order.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    // The unsure lanes are mended after the loop, so that no call inside it spills the vectors.
    UnsureLanes unsure[MAX_UNSURE_VECTORS];
    int count = 0;
    for (std::int32_t dx = begin; dx < end; dx += 16) {
        const __m256 first_column = _mm256_add_ps(_mm256_set1_ps(static_cast<float>(dx)), _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7));
        const __m256 second_column = _mm256_add_ps(first_column, eight);
        const Eight first = eight_alphas(_mm256_fmadd_ps(first_column, first_column, dy_squared), falloff, intensity);
        const Eight second = eight_alphas(_mm256_fmadd_ps(second_column, second_column, dy_squared), falloff, intensity);
        const __m256i words = _mm256_packs_epi32(first.alpha, second.alpha);
        const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(words, words), order);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(alpha + dx), _mm256_castsi256_si128(bytes));
        const unsigned lanes = static_cast<std::uint16_t>(first.unsure | second.unsure << 8);
        unsure[count] = {dx, lanes};
        count += lanes != 0;
    }
    mend_unsure(rule, dy, end, unsure, count, alpha);
}

void expand_row_avx2(std::uint32_t* pixels, const std::uint8_t* alpha, std::int32_t width, std::int32_t centre_x,
                     std::uint32_t colour) {
    const __m256i colours = _mm256_set1_epi32(static_cast<int>(colour));
    const __m256i reverse = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
    auto expand = [&](const std::uint8_t* from) {
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from));
        return _mm256_or_si256(_mm256_slli_epi32(_mm256_cvtepu8_epi32(bytes), 24), colours);
    };
    std::int32_t column = 0;
    for (; column + 8 <= centre_x; column += 8) {
        const __m256i words = _mm256_permutevar8x32_epi32(expand(alpha + (centre_x - column - 7)), reverse);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels + column), words);
    }
    for (; column < centre_x; ++column) pixels[column] = static_cast<std::uint32_t>(alpha[centre_x - column]) << 24 | colour;
    for (; column + 8 <= width; column += 8) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels + column), expand(alpha + (column - centre_x)));
    }
    for (; column < width; ++column) pixels[column] = static_cast<std::uint32_t>(alpha[column - centre_x]) << 24 | colour;
}

#endif
