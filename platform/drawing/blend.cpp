#include "platform/drawing/blend.h"

#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

#if defined(__SSE2__)
// Four pixels at once in 16-bit lanes. Blue and red sit in the even lanes, green and alpha in
// the odd ones. The low 16 bits of (s − d) × a hold ⌊(s − d) × a / 256⌋ modulo 256 in their high
// byte, and since the blended channel d + ⌊(s − d) × a / 256⌋ lies in 0..255, adding that byte to
// d's byte modulo 256 gives it exactly, with no carry into the next channel. Alpha's lane is
// multiplied by 0, which keeps the destination's alpha.
__m128i blend4(__m128i s, __m128i d) {
    const __m128i low_bytes = _mm_set1_epi32(0x00FF00FF);
    const __m128i alpha_low = _mm_srli_epi32(s, 24);
    const __m128i alpha_both = _mm_or_si128(alpha_low, _mm_slli_epi32(alpha_low, 16));

    const __m128i br_difference = _mm_sub_epi16(_mm_and_si128(s, low_bytes), _mm_and_si128(d, low_bytes));
    const __m128i br_step = _mm_srli_epi16(_mm_mullo_epi16(br_difference, alpha_both), 8);
    const __m128i ga_difference = _mm_sub_epi16(_mm_srli_epi16(s, 8), _mm_srli_epi16(d, 8));
    const __m128i ga_step = _mm_andnot_si128(low_bytes, _mm_mullo_epi16(ga_difference, alpha_low));

    return _mm_add_epi8(d, _mm_or_si128(br_step, ga_step));
}

bool all_alpha_zero(__m128i pixels) {
    const __m128i alpha = _mm_srli_epi32(pixels, 24);
    return _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_setzero_si128())) == 0xFFFF;
}
#endif

// Every kernel the processor runs, in the order runnable_blend_kernels gives them.
const std::vector<BlendKernel>& kernel_table() {
    static const std::vector<BlendKernel> runnable = [] {
        std::vector<BlendKernel> kernels{{"portable", blend_row_portable}};
#if defined(__SSE2__)
        kernels.push_back({"sse2", blend_row_sse2});
#endif
#if defined(__x86_64__) || defined(__i386__)
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx2")) kernels.push_back({"avx2", blend_row_avx2});
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl")) {
            kernels.push_back({"avx512", blend_row_avx512});
        }
#endif
#if defined(__wasm_simd128__)
        kernels.push_back({"wasm_simd", blend_row_wasm_simd});
#endif
        return kernels;
    }();
    return runnable;
}

}  // namespace

#if defined(__SSE2__)
void blend_row_sse2(std::uint32_t* dst, const std::uint32_t* src, std::size_t count) {
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 4));
        if (all_alpha_zero(_mm_or_si128(s0, s1))) continue;
        const __m128i d0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        const __m128i d1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i + 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), blend4(s0, d0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 4), blend4(s1, d1));
    }
    if (i + 4 <= count) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), blend4(s, d));
        i += 4;
    }
    blend_row_portable(dst + i, src + i, count - i);
}
#endif

void blend_row(std::uint32_t* dst, const std::uint32_t* src, std::size_t count) {
    chosen_blend_kernel().blend_row(dst, src, count);
}

const BlendKernel& chosen_blend_kernel() { return kernel_table().back(); }

std::span<const BlendKernel> runnable_blend_kernels() { return kernel_table(); }
