#pragma once
// What the rebuild's vector kernels (light_rebuild_sse2.cpp, _avx2.cpp, _avx512.cpp) share.
// Each of those files is compiled for its own processor, so everything here has internal
// linkage: were it shared between them, the linker could keep the AVX-512 copy for every caller.

#include <cstdint>

#include "demo/light_rebuild.h"

namespace {

// The vectors of a quadrant row that have unsure lanes, noted as a kernel's loop goes and mended
// after it, so that no call inside the loop spills the vectors. Noting takes no branch: every
// vector writes its entry, and only one with a lane marked keeps it.
struct UnsureVectors {
    UnsureLanes entries[MAX_UNSURE_VECTORS];
    int count = 0;

    void note(std::int32_t dx, std::uint32_t lanes) {
        entries[count] = {dx, lanes};
        count += lanes != 0;
    }
    void mend(const AlphaRule& rule, std::int32_t dy, std::int32_t end, std::uint8_t* alpha) const {
        mend_unsure(rule, dy, end, entries, count, alpha);
    }
};

// Writes a row as ExpandRowFunction says, sixteen pixels a step where it can:
// mirrored(column, from) stores the pixels from column on whose alphas run down from from[15] to
// from[0], forward(column, from) those whose alphas run up from from[0]; the pixels short of
// sixteen at the centre and the end go one by one.
template <typename Mirrored, typename Forward>
void expand_row_by_sixteen(std::uint32_t* pixels, const std::uint8_t* alpha, std::int32_t width, std::int32_t centre_x,
                           std::uint32_t colour, Mirrored mirrored, Forward forward) {
    std::int32_t column = 0;
    for (; column + 16 <= centre_x; column += 16) mirrored(column, alpha + (centre_x - column - 15));
    for (; column < centre_x; ++column) pixels[column] = static_cast<std::uint32_t>(alpha[centre_x - column]) << 24 | colour;
    for (; column + 16 <= width; column += 16) forward(column, alpha + (column - centre_x));
    for (; column < width; ++column) pixels[column] = static_cast<std::uint32_t>(alpha[column - centre_x]) << 24 | colour;
}

}  // namespace
