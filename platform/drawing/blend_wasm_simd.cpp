// The WebAssembly SIMD blend kernel; only the web build compiles it, with -msimd128.
#include <wasm_simd128.h>

#include "platform/drawing/blend_by_fours.h"

namespace {

bool any_alpha_wasm_simd(Words4 pixels) {
    return wasm_v128_any_true(wasm_v128_and(reinterpret_cast<v128_t>(pixels), wasm_i32x4_const_splat(static_cast<int>(0xFF000000u))));
}

}  // namespace

void blend_row_wasm_simd(std::uint32_t* dst, const std::uint32_t* src, std::size_t count) {
    blend_row_by_fours<any_alpha_wasm_simd>(dst, src, count);
}
