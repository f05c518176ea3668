#pragma once
// The fast rebuild of a Light's picture and the kernels it is made of. Internal to the demo;
// tests and benchmarks use it to run every kernel.
//
// A pixel's alpha depends only on its squared distance s = dx² + dy² from the centre, so the
// rebuild computes the alpha bytes of every quadrant row (dx ≥ 0 for one dy ≥ 0), then expands
// them into the picture's words, each quadrant row serving the two picture rows at ±dy, mirrored
// left to right; the picture's rows are written in bands spread over the platform's drawing
// threads (platform/row_bands.h). Only the ring where alpha can change is computed; inside it alpha is
// capped, outside it 0. Since alpha(dx, dy) = alpha(dy, dx), only the part dx ≥ dy is computed,
// rounded down to blocks of 16 rows, and the rest is taken from the rows above by transposing
// 16 × 16 blocks. The widest kernel turns 16 alphas into one 64-byte store with one load and one
// shuffle.
//
// A kernel's distance is √s × falloff in single or double precision with its error bounded; a
// pixel whose distance lies so near a rounding boundary that the error could cross it is
// recomputed with light_alpha, the exact rule. Every pixel therefore equals rebuild_per_pixel's.

#include <cstdint>
#include <span>

#include "demo/light.h"

struct AlphaRule {
    std::uint32_t intensity;
    double falloff;
    float falloff_single;  // falloff rounded to single precision
    // The quadrant rows done so far, row dy's alpha at dx at earlier_rows[dy × row_pitch + dx]:
    // alpha(dx, dy) = alpha(dy, dx), so a pixel of row dy with dx < dy is mended from row dx.
    // Null where rows are computed whole, each on its own: every pixel is then mended exactly.
    const std::uint8_t* earlier_rows;
    std::int32_t row_pitch;
};

// Writes alpha[dx] for every dx in [begin, end) of the quadrant row dy (0 ≤ begin ≤ end), and
// may write up to ALPHA_SPAN_SPILL bytes past end. A pixel at s = 0 may come out wrong; the
// caller sets it. Kernels take only rules for which uses_fast_kernels is true.
using AlphaSpanFunction = void (*)(const AlphaRule& rule, std::int32_t dy, std::int32_t begin, std::int32_t end,
                                   std::uint8_t* alpha);
inline constexpr std::int32_t ALPHA_SPAN_SPILL = 16;

// pixels[c] = alpha[|c − centre_x|] × 2^24 + colour for every column c of a row `width` wide;
// alpha holds max(centre_x, width − 1 − centre_x) + 1 bytes.
using ExpandRowFunction = void (*)(std::uint32_t* pixels, const std::uint8_t* alpha, std::int32_t width,
                                   std::int32_t centre_x, std::uint32_t colour);

// to[j × pitch + i] = from[i × pitch + j] for i, j < 16: a 16 × 16 block of bytes transposed.
using TransposeBlockFunction = void (*)(const std::uint8_t* from, std::uint8_t* to, std::int32_t pitch);

struct RebuildKernel {
    const char* name;  // "portable", "sse2", "avx2" or "avx512"
    AlphaSpanFunction alpha_span;
    ExpandRowFunction expand_row;
    // The same for rows no frame is about to read, with stores that go around the caches where
    // the processor has them: such rows would only push the frame's own rows out of the cache.
    // Before other threads read the pixels, the writer calls finish_stores_around_caches.
    ExpandRowFunction expand_row_around_caches;
    TransposeBlockFunction transpose_block;
};
void finish_stores_around_caches();

// Every kernel this processor runs, slowest first; the last one is the one rebuild uses.
std::span<const RebuildKernel> runnable_rebuild_kernels();
const RebuildKernel& chosen_rebuild_kernel();

// How the quadrant rows are made. On one thread, the octant once and the rest by transposing
// blocks, all before the expansion: the least arithmetic. With helpers, each picture row's own
// quadrant row, whole, by the thread that expands it, which is the thread that blends that row
// onto the screen: up to four times the arithmetic, but nothing has to travel between cores,
// which costs more here than the arithmetic saved.
enum class QuadrantWay { octant_then_transposed, whole_where_expanded };
QuadrantWay chosen_quadrant_way();  // the second where row_band_threads() > 1

// rebuild with a given kernel, and the quadrant rows made the chosen way or the given one.
void rebuild_with(Light& light, const RebuildKernel& kernel);
void rebuild_with(Light& light, const RebuildKernel& kernel, QuadrantWay way);

// True when the kernels' error bounds hold for the rule: a finite falloff in [2^-16, 2^16] and
// an intensity up to 2^20, which covers every setting the setters accept. Other rules are built
// with light_alpha at every pixel of the quadrant.
bool uses_fast_kernels(std::uint32_t intensity, double falloff);

// light_alpha for the pixel at dx of the quadrant row dy: what the kernels fall back on.
std::uint8_t exact_alpha(const AlphaRule& rule, std::int32_t dy, std::int32_t dx);

// Sixteen pixels of a quadrant row from dx on, bit j of lanes marking dx + j as unsure. A kernel
// notes only vectors with a lane marked, without a branch: it writes every vector's entry and
// moves on when lanes is not 0.
struct UnsureLanes {
    std::int32_t dx;
    std::uint32_t lanes;
};
inline constexpr int MAX_UNSURE_VECTORS = LIGHT_SIDE / 16 + 2;

// Sets alpha[dx] exactly for each lane marked, from an earlier row when dx < dy and the rule has
// earlier rows, from the exact product dx × falloff on the centre's row, and with exact_alpha
// otherwise; lanes from end on are left alone.
void mend_unsure(const AlphaRule& rule, std::int32_t dy, std::int32_t end, const UnsureLanes* unsure, int count,
                 std::uint8_t* alpha);

// The distance computed in single precision may be off by a relative 2^-21 at most (the
// kernels' comments say why); a distance d is taken as rounded only when d × (1 − 2^-19) and
// d × (1 + 2^-19) round to the same integer.
inline constexpr float SINGLE_GUARD = 1.0f / 524288.0f;

// The fused multiply-add d × (1 ± SINGLE_GUARD) + ROUNDER rounds the exact product once, at the
// unit of ROUNDER's binade, to a whole number, ties to even as the conversions do, for every d
// below 2^22 (every d in the ring is below the intensity, 2^20 at most). The sum's word is then
// ROUNDER_WORD plus that whole number, so an alpha comes from it by one integer subtraction.
inline constexpr float ROUNDER = 12582912.0f;  // 1.5 × 2^23
inline constexpr std::int32_t ROUNDER_WORD = 0x4B400000;

void transpose_block_portable(const std::uint8_t* from, std::uint8_t* to, std::int32_t pitch);
void alpha_span_portable(const AlphaRule& rule, std::int32_t dy, std::int32_t begin, std::int32_t end,
                         std::uint8_t* alpha);
void expand_row_portable(std::uint32_t* pixels, const std::uint8_t* alpha, std::int32_t width, std::int32_t centre_x,
                       std::uint32_t colour);
#if defined(__x86_64__)
void transpose_block_sse2(const std::uint8_t* from, std::uint8_t* to, std::int32_t pitch);
void alpha_span_sse2(const AlphaRule& rule, std::int32_t dy, std::int32_t begin, std::int32_t end, std::uint8_t* alpha);
void expand_row_sse2(std::uint32_t* pixels, const std::uint8_t* alpha, std::int32_t width, std::int32_t centre_x,
                     std::uint32_t colour);
void alpha_span_avx2(const AlphaRule& rule, std::int32_t dy, std::int32_t begin, std::int32_t end, std::uint8_t* alpha);
// AROUND_CACHES gives the kernel's expand_row_around_caches.
template <bool AROUND_CACHES>
void expand_row_avx2(std::uint32_t* pixels, const std::uint8_t* alpha, std::int32_t width, std::int32_t centre_x,
                     std::uint32_t colour);
void alpha_span_avx512(const AlphaRule& rule, std::int32_t dy, std::int32_t begin, std::int32_t end,
                       std::uint8_t* alpha);
template <bool AROUND_CACHES>
void expand_row_avx512(std::uint32_t* pixels, const std::uint8_t* alpha, std::int32_t width, std::int32_t centre_x,
                         std::uint32_t colour);
void transpose_block_avx512(const std::uint8_t* from, std::uint8_t* to, std::int32_t pitch);
#endif
