#pragma once
// The fast rebuild of a Light's picture and the kernels it is made of. Internal to the demo;
// tests and benchmarks use it to run every kernel.
//
// A pixel's alpha depends only on its squared distance s = dx² + dy² from the centre, so the
// rebuild computes the alpha bytes of one quadrant row at a time (dx ≥ 0 for one dy ≥ 0),
// mirrors them into a whole row of bytes, then expands the rows into the picture's words top to
// bottom, each row of bytes serving the two picture rows at ±dy. Only the ring where alpha can
// change is computed; inside it alpha is capped, outside it 0. The stores go out in one stream,
// with one load of alphas for every four 64-byte stores: loads among the stores stall on the
// stores' addresses, which repeat every 4096 bytes, the picture's pitch.
//
// A kernel's distance is √s × falloff in single or double precision with its error bounded; a
// pixel whose distance lies so near a rounding boundary that the error could cross it is
// recomputed with light_alpha, the exact rule. Every pixel therefore equals rebuild_plain's.

#include <cstdint>
#include <span>

#include "demo/light.h"

struct AlphaRule {
    std::uint32_t intensity;
    double falloff;
    float falloff_single;  // falloff rounded to single precision
    // The quadrant rows done so far, row dy's alpha at dx at earlier_rows[dy × row_pitch + dx]:
    // alpha(dx, dy) = alpha(dy, dx), so a pixel of row dy with dx < dy is mended from row dx.
    const std::uint8_t* earlier_rows;
    std::int32_t row_pitch;
};

// Writes alpha[dx] for every dx in [begin, end) of the quadrant row dy (0 ≤ begin ≤ end), and
// may write up to ALPHA_SPAN_SPILL bytes past end. A pixel at s = 0 may come out wrong; the
// caller sets it. Kernels take only rules for which uses_fast_kernels is true.
using AlphaSpanFunction = void (*)(const AlphaRule& rule, std::int32_t dy, std::int32_t begin, std::int32_t end,
                                   std::uint8_t* alpha);
inline constexpr std::int32_t ALPHA_SPAN_SPILL = 16;

// Within one alpha row of a picture's width, whose entries from centre_x on hold the alphas at
// dx = 0, 1, …: row[c] = row[2 × centre_x − c] for every c < centre_x, the left half mirrored.
using MirrorRowFunction = void (*)(std::uint8_t* row, std::int32_t centre_x);

// pixels[c] = row[c] × 2^24 + colour for every c < width.
using ExpandRowFunction = void (*)(std::uint32_t* pixels, const std::uint8_t* row, std::int32_t width,
                                   std::uint32_t colour);

struct RebuildKernel {
    const char* name;  // "portable", "sse2", "avx2" or "avx512"
    AlphaSpanFunction alpha_span;
    MirrorRowFunction mirror_row;
    ExpandRowFunction expand_row;
};

// Every kernel this processor runs, slowest first; the last one is the one rebuild uses.
std::span<const RebuildKernel> runnable_rebuild_kernels();
const RebuildKernel& chosen_rebuild_kernel();

// rebuild with a given kernel.
void rebuild_with(Light& light, const RebuildKernel& kernel);

// True when the kernels' error bounds hold for the rule: a finite falloff in [2^-16, 2^16] and
// an intensity up to 2^20, which covers every setting the setters accept. Other rules are built
// with light_alpha at every pixel of the quadrant.
bool uses_fast_kernels(std::uint32_t intensity, double falloff);

// light_alpha for the pixel at dx of the quadrant row dy: what the kernels fall back on.
std::uint8_t exact_alpha(const AlphaRule& rule, std::int32_t dy, std::int32_t dx);

// Sets alpha[dx] exactly for each lane marked in unsure, from an earlier row when dx < dy and
// with exact_alpha otherwise: bit j of unsure[v] stands for dx = begin + 16v + j, and lanes from
// end on are left alone.
void mend_unsure(const AlphaRule& rule, std::int32_t dy, std::int32_t begin, std::int32_t end,
                 const std::uint16_t* unsure, int vectors, std::uint8_t* alpha);

// The distance computed in single precision may be off by a relative 2^-21 at most (the
// kernels' comments say why); a distance d is taken as rounded only when d × (1 − 2^-19) and
// d × (1 + 2^-19) round to the same integer.
inline constexpr float SINGLE_GUARD = 1.0f / 524288.0f;

void alpha_span_portable(const AlphaRule& rule, std::int32_t dy, std::int32_t begin, std::int32_t end,
                         std::uint8_t* alpha);
void mirror_row_portable(std::uint8_t* row, std::int32_t centre_x);
void expand_row_portable(std::uint32_t* pixels, const std::uint8_t* row, std::int32_t width, std::uint32_t colour);
#if defined(__x86_64__)
void alpha_span_sse2(const AlphaRule& rule, std::int32_t dy, std::int32_t begin, std::int32_t end, std::uint8_t* alpha);
void mirror_row_sse2(std::uint8_t* row, std::int32_t centre_x);
void expand_row_sse2(std::uint32_t* pixels, const std::uint8_t* row, std::int32_t width, std::uint32_t colour);
void alpha_span_avx2(const AlphaRule& rule, std::int32_t dy, std::int32_t begin, std::int32_t end, std::uint8_t* alpha);
void mirror_row_avx2(std::uint8_t* row, std::int32_t centre_x);
void expand_row_avx2(std::uint32_t* pixels, const std::uint8_t* row, std::int32_t width, std::uint32_t colour);
void alpha_span_avx512(const AlphaRule& rule, std::int32_t dy, std::int32_t begin, std::int32_t end,
                       std::uint8_t* alpha);
void mirror_row_avx512(std::uint8_t* row, std::int32_t centre_x);
void expand_row_avx512(std::uint32_t* pixels, const std::uint8_t* row, std::int32_t width, std::uint32_t colour);
#endif
