#pragma once
// Large blits split into bands of rows that a helper thread works on together with the caller.
// Internal to the platform layer.
//
// A blend of a light's picture over the screen costs more arithmetic than one core does in the
// time the memory needs to move its bytes, so large puts share their rows out. The helper starts
// at the first large job and lives as long as the process; small jobs, and every job on a
// processor with a single core, run on the caller's thread alone.

#include <cstddef>

// Jobs of fewer pixels than this run on the caller's thread: waking a helper costs more.
inline constexpr std::size_t BANDED_JOB_PIXELS = 64 * 1024;

using RowBandWork = void (*)(void* context, int first_row, int end_row);

// Calls work(context, first, end) for bands that together cover rows 0 to rows − 1 once each,
// in no particular order and on any of the threads; returns when every band is done. The bands
// must not depend on one another.
void run_in_row_bands(int rows, std::size_t pixels_per_row, RowBandWork work, void* context);

// The number of threads that share a large job, the caller included.
int row_band_threads();
