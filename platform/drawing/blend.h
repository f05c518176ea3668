#pragma once
// Alpha blending of pixel spans: the inner loop of put_image's alpha mode. Internal to the
// platform layer.
//
// Every kernel blends `count` pixels of `src` onto `dst`: each of red, green and blue becomes
// d + ⌊(s − d) × a / 256⌋, which equals (d × (256 − a) + s × a) >> 8, with a the source pixel's
// alpha byte; the destination's alpha byte stays, and a pixel with a = 0 keeps its value (the
// vector kernels skip whole runs of them). Only the `count` pixels are read and written; the
// pointers need no particular alignment, and `src` and `dst` must not overlap.

#include <cstddef>
#include <cstdint>
#include <span>

using BlendRowFunction = void (*)(std::uint32_t* dst, const std::uint32_t* src, std::size_t count);

struct BlendKernel {
    const char* name;  // "portable", "sse2", "avx2", "avx512" or "wasm_simd"
    BlendRowFunction blend_row;
};

// Blends with the fastest kernel this processor runs, chosen at the first call.
void blend_row(std::uint32_t* dst, const std::uint32_t* src, std::size_t count);

// The kernel blend_row uses.
const BlendKernel& chosen_blend_kernel();

// Every kernel this processor can run, slowest first: the portable per-channel reference, then the
// vector ones. The last one is the one chosen.
std::span<const BlendKernel> runnable_blend_kernels();

// The kernels themselves; call the vector ones only when runnable_blend_kernels lists them.
void blend_row_portable(std::uint32_t* dst, const std::uint32_t* src, std::size_t count);
void blend_row_sse2(std::uint32_t* dst, const std::uint32_t* src, std::size_t count);
void blend_row_avx2(std::uint32_t* dst, const std::uint32_t* src, std::size_t count);
void blend_row_avx512(std::uint32_t* dst, const std::uint32_t* src, std::size_t count);
// WebAssembly SIMD, in the web build only.
void blend_row_wasm_simd(std::uint32_t* dst, const std::uint32_t* src, std::size_t count);
