// The rebuild's kernels for AVX2: eight pixels a vector, with the same distance as the SSE2
// ones: fl(fl(√s) × fl(falloff)) in single precision, off by a relative 3 × 2^-24 at most.
// d × (1 ∓ 2^-19) are rounded to whole numbers with ROUNDER, one fused multiply-add each, and the
// alpha comes from the word of the upper one.

#if defined(__x86_64__)

#include <immintrin.h>

#include "demo/light_rebuild.h"
#include "demo/rebuild_vectors.h"

namespace {

// As Four in the SSE2 kernels.
struct Eight {
    __m256i alpha;
    int unsure;
};

// level_base is the rounder's word plus the intensity.
Eight eight_alphas(__m256 squared, __m256 falloff, __m256i level_base) {
    const __m256 distance = _mm256_mul_ps(_mm256_sqrt_ps(squared), falloff);
    const __m256 rounder = _mm256_set1_ps(ROUNDER);
    const __m256 low = _mm256_fmadd_ps(distance, _mm256_set1_ps(1 - SINGLE_GUARD), rounder);
    const __m256 high = _mm256_fmadd_ps(distance, _mm256_set1_ps(1 + SINGLE_GUARD), rounder);
    // Unordered counts as unsure: s = 0 gives no distance.
    const int unsure = _mm256_movemask_ps(_mm256_cmp_ps(low, high, _CMP_NEQ_UQ));
    const __m256i alpha = _mm256_max_epi32(_mm256_sub_epi32(level_base, _mm256_castps_si256(high)), _mm256_setzero_si256());
    return {alpha, unsure};
}

}  // namespace

void alpha_span_avx2(const AlphaRule& rule, std::int32_t dy, std::int32_t begin, std::int32_t end, std::uint8_t* alpha) {
    const __m256 dy_squared = _mm256_set1_ps(static_cast<float>(dy) * static_cast<float>(dy));
    const __m256 falloff = _mm256_set1_ps(rule.falloff_single);
    const __m256i level_base = _mm256_set1_epi32(ROUNDER_WORD + static_cast<std::int32_t>(rule.intensity));
    const __m256 eight = _mm256_set1_ps(8.0f);
    // packs and packus work within 128-bit halves; this puts the sixteen bytes back in order.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    UnsureVectors unsure;
    for (std::int32_t dx = begin; dx < end; dx += 16) {
        const __m256 first_column = _mm256_add_ps(_mm256_set1_ps(static_cast<float>(dx)), _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7));
        const __m256 second_column = _mm256_add_ps(first_column, eight);
        const Eight first = eight_alphas(_mm256_fmadd_ps(first_column, first_column, dy_squared), falloff, level_base);
        const Eight second = eight_alphas(_mm256_fmadd_ps(second_column, second_column, dy_squared), falloff, level_base);
        const __m256i words = _mm256_packs_epi32(first.alpha, second.alpha);
        const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(words, words), order);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(alpha + dx), _mm256_castsi256_si128(bytes));
        const unsigned lanes = static_cast<std::uint16_t>(first.unsure | second.unsure << 8);
        unsure.note(dx, lanes);
    }
    unsure.mend(rule, dy, end, alpha);
}

// Sixteen alphas a load, broadcast to both 16-byte lanes; a shuffle per eight pixels puts each
// alpha in the top byte of its word (mirrored left of the centre).
template <bool AROUND_CACHES>
void expand_row_avx2(std::uint32_t* pixels, const std::uint8_t* alpha, std::int32_t width, std::int32_t centre_x,
                     std::uint32_t colour) {
    const __m256i colours = _mm256_set1_epi32(static_cast<int>(colour));
    // An index byte with its top bit set gives 0, which the colour then fills.
    auto order = [](int first, int step) {
        std::int32_t lanes[8];
        for (int m = 0; m < 8; ++m) lanes[m] = static_cast<std::int32_t>(static_cast<std::uint32_t>(first + step * m) << 24 | 0x808080);
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes));
    };
    const __m256i first_eight = order(0, 1);
    const __m256i second_eight = order(8, 1);
    const __m256i mirrored_first = order(15, -1);
    const __m256i mirrored_second = order(7, -1);
    auto store = [&](std::int32_t column, __m256i bytes, __m256i index) {
        const __m256i words = _mm256_or_si256(_mm256_shuffle_epi8(bytes, index), colours);
        if constexpr (AROUND_CACHES) {
            if (reinterpret_cast<std::uintptr_t>(pixels + column) % 32 == 0) {
                _mm256_stream_si256(reinterpret_cast<__m256i*>(pixels + column), words);
                return;
            }
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels + column), words);
    };
    auto load = [](const std::uint8_t* from) {
        return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
    };
    auto mirrored = [&](std::int32_t column, const std::uint8_t* from) {
        const __m256i bytes = load(from);
        store(column, bytes, mirrored_first);
        store(column + 8, bytes, mirrored_second);
    };
    auto forward = [&](std::int32_t column, const std::uint8_t* from) {
        const __m256i bytes = load(from);
        store(column, bytes, first_eight);
        store(column + 8, bytes, second_eight);
    };
    expand_row_by_sixteen(pixels, alpha, width, centre_x, colour, mirrored, forward);
}

template void expand_row_avx2<false>(std::uint32_t*, const std::uint8_t*, std::int32_t, std::int32_t, std::uint32_t);
template void expand_row_avx2<true>(std::uint32_t*, const std::uint8_t*, std::int32_t, std::int32_t, std::uint32_t);

#endif
