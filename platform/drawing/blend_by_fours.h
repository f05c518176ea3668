#pragma once
// The blend of the 128-bit vector kernels, SSE2's and WebAssembly SIMD's, written once in the
// compilers' generic vectors, which both turn into their own instructions. Included by the one
// file of each kernel, compiled for that instruction set: everything here has internal linkage,
// so that no copy built for one set stands in for another's. Internal to the drawing folder.

#include <cstddef>
#include <cstdint>

#include "platform/drawing/blend.h"

namespace {

using Words4 = std::uint32_t __attribute__((vector_size(16)));
using Halves8 = std::uint16_t __attribute__((vector_size(16)));
using Bytes16 = std::uint8_t __attribute__((vector_size(16)));

// Four pixels anywhere in a row, declared as the compilers' own headers declare their unaligned
// vector types (__m128i_u): in this form, not an alias declaration, both keep the alignment of 4.
typedef std::uint32_t UnalignedWords4 __attribute__((vector_size(16), aligned(4), may_alias));

Words4 load4(const std::uint32_t* from) { return *reinterpret_cast<const UnalignedWords4*>(from); }

void store4(std::uint32_t* to, Words4 words) { *reinterpret_cast<UnalignedWords4*>(to) = words; }

// Four pixels at once in 16-bit lanes: blue and red in one half of each pixel's lanes, green and
// alpha in the other. The low 16 bits of (s − d) × a hold ⌊(s − d) × a / 256⌋ modulo 256 in their
// high byte, and since the blended channel d + ⌊(s − d) × a / 256⌋ lies in 0..255, adding that
// byte to d's byte modulo 256 gives it exactly, with no carry into the next channel: 15
// operations for four pixels, against 18 for adding d × 256 before the multiply. Alpha's lane is
// multiplied by 0, which keeps the destination's alpha.
Words4 blend4(Words4 s, Words4 d) {
    const Words4 low_bytes = Words4{} + 0x00FF00FFu;
    const Words4 alpha_low = s >> 24;
    const Words4 alpha_both = alpha_low | (alpha_low << 16);

    const Halves8 br_difference = reinterpret_cast<Halves8>(s & low_bytes) - reinterpret_cast<Halves8>(d & low_bytes);
    const Halves8 br_step = (br_difference * reinterpret_cast<Halves8>(alpha_both)) >> 8;
    const Halves8 ga_difference = (reinterpret_cast<Halves8>(s) >> 8) - (reinterpret_cast<Halves8>(d) >> 8);
    const Halves8 ga_step = (ga_difference * reinterpret_cast<Halves8>(alpha_low)) & ~reinterpret_cast<Halves8>(low_bytes);

    return reinterpret_cast<Words4>(reinterpret_cast<Bytes16>(d) + reinterpret_cast<Bytes16>(br_step | ga_step));
}

// The row, eight pixels a step with one test of their alphas for both halves (`any_alpha`, in
// the instruction set's own quickest form), then four, then the portable kernel for each of the
// last ones that shows.
template <bool (*any_alpha)(Words4 pixels)>
void blend_row_by_fours(std::uint32_t* dst, const std::uint32_t* src, std::size_t count) {
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const Words4 s0 = load4(src + i);
        const Words4 s1 = load4(src + i + 4);
        // Most of a light's picture is transparent: skip eight such pixels without touching dst.
        if (!any_alpha(s0 | s1)) continue;
        store4(dst + i, blend4(s0, load4(dst + i)));
        store4(dst + i + 4, blend4(s1, load4(dst + i + 4)));
    }
    if (i + 4 <= count) {
        store4(dst + i, blend4(load4(src + i), load4(dst + i)));
        i += 4;
    }
    for (; i < count; ++i) {
        if ((src[i] >> 24) != 0) blend_row_portable(dst + i, src + i, 1);
    }
}

}  // namespace
