/*
 * Builds a table of blending kernels on first use and sends each row to its last entry. The order
 * of the push_back calls therefore decides which kernel runs.
 */
#include "platform/drawing/blend.h"

#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>

#include "platform/drawing/blend_by_fours.h"
#endif

namespace {

#if defined(__SSE2__)
bool any_alpha_sse2(Words4 pixels) {
    const __m128i alpha = _mm_srli_epi32(reinterpret_cast<__m128i>(pixels), 24);
    // The mask is 0xFFFF only when all four alphas are zero; if just the lowest pixel has alpha,
    // it is 0xFFF0.
    return _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_setzero_si128())) != 0xFFFF;
}
#endif

// Every kernel the processor runs, in the order runnable_blend_kernels gives them.
const std::vector<BlendKernel>& kernel_table() {
    // Initialised once, even if several threads make the first call together.
    static const std::vector<BlendKernel> runnable = [] {
        std::vector<BlendKernel> kernels{{"portable", blend_row_portable}};
#if defined(__SSE2__)
        kernels.push_back({"sse2", blend_row_sse2});
#endif
#if defined(__x86_64__) || defined(__i386__)
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx2")) kernels.push_back({"avx2", blend_row_avx2});
        // All three features are required; with avx512f alone, the choice stays with an earlier
        // entry.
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
    blend_row_by_fours<any_alpha_sse2>(dst, src, count);
}
#endif

void blend_row(std::uint32_t* dst, const std::uint32_t* src, std::size_t count) {
    chosen_blend_kernel().blend_row(dst, src, count);
}

// back() is valid because the portable entry is added unconditionally.
const BlendKernel& chosen_blend_kernel() { return kernel_table().back(); }

std::span<const BlendKernel> runnable_blend_kernels() { return kernel_table(); }
