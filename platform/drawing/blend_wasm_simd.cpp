// The WebAssembly SIMD blend kernel; only the web build compiles it, with -msimd128. Four pixels
// at once, laid out as in the AVX2 kernel: in 16-bit lanes, the blue and red bytes in one half of
// each pixel's lanes, green and alpha in the other.
#include <wasm_simd128.h>

#include "platform/drawing/blend.h"

namespace {

// The low 16 bits of (s − d) × a hold ⌊(s − d) × a / 256⌋ modulo 256 in their high byte, and since
// the blended channel d + ⌊(s − d) × a / 256⌋ lies in 0..255, adding that byte to d's byte modulo
// 256 gives it exactly, with no carry into the next channel: 15 operations for four pixels,
// against 18 for adding d × 256 before the multiply. Alpha's lane is multiplied by 0, which keeps
// the destination's alpha.
v128_t blend4(v128_t s, v128_t d) {
    const v128_t low_bytes = wasm_i32x4_const_splat(0x00FF00FF);
    const v128_t alpha_low = wasm_u32x4_shr(s, 24);
    const v128_t alpha_both = wasm_v128_or(alpha_low, wasm_i32x4_shl(alpha_low, 16));

    const v128_t br_difference = wasm_i16x8_sub(wasm_v128_and(s, low_bytes), wasm_v128_and(d, low_bytes));
    const v128_t br_step = wasm_u16x8_shr(wasm_i16x8_mul(br_difference, alpha_both), 8);
    const v128_t ga_difference = wasm_i16x8_sub(wasm_u16x8_shr(s, 8), wasm_u16x8_shr(d, 8));
    const v128_t ga_step = wasm_v128_andnot(wasm_i16x8_mul(ga_difference, alpha_low), low_bytes);

    return wasm_i8x16_add(d, wasm_v128_or(br_step, ga_step));
}

bool any_alpha(v128_t pixels) { return wasm_v128_any_true(wasm_v128_and(pixels, wasm_i32x4_const_splat(static_cast<int>(0xFF000000u)))); }

}  // namespace

void blend_row_wasm_simd(std::uint32_t* dst, const std::uint32_t* src, std::size_t count) {
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const v128_t s0 = wasm_v128_load(src + i);
        const v128_t s1 = wasm_v128_load(src + i + 4);
        // Most of a light's picture is transparent: skip eight such pixels without touching dst.
        if (!any_alpha(wasm_v128_or(s0, s1))) continue;
        wasm_v128_store(dst + i, blend4(s0, wasm_v128_load(dst + i)));
        wasm_v128_store(dst + i + 4, blend4(s1, wasm_v128_load(dst + i + 4)));
    }
    if (i + 4 <= count) {
        const v128_t s = wasm_v128_load(src + i);
        wasm_v128_store(dst + i, blend4(s, wasm_v128_load(dst + i)));
        i += 4;
    }
    blend_row_portable(dst + i, src + i, count - i);
}
