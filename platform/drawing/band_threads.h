#pragma once
// The band threads behind row_bands.h: bands of rows shared between the caller and the blit
// helpers. Internal to the platform layer.
//
// A blend of a light's picture over the screen costs more arithmetic than one core does in the
// time the memory needs to move its bytes, so large jobs share their rows out. The helpers start
// at the first shared job and live as long as the process. Their number follows the cores the
// process may run on (its affinity mask), at most MAX_BAND_THREADS with the caller; on a single
// core every job runs on the caller's thread alone. Between jobs the helpers watch for the next
// one briefly, then sleep until it comes, so a program that stops drawing costs no processor time.

#include <cstddef>

#include "platform/row_bands.h"

// Jobs of fewer pixels than this run on the caller's thread: waking a helper costs more.
inline constexpr std::size_t BANDED_JOB_PIXELS = 64 * 1024;
// Beyond this many threads a frame is bound by the memory's speed, and more only add wake-ups.
inline constexpr int MAX_BAND_THREADS = 6;

// Calls work(context, first, end) for bands that together cover rows 0 to rows − 1 once each,
// in no particular order and on any of the threads; returns when every band is done. The bands
// must not depend on one another. One put's rows: the caller and at most one helper share them
// (band_threads.cpp says why).
void run_put_in_bands(int rows, std::size_t pixels_per_row, RowWork work, void* context);

// The same in bands of band_rows rows (the last one may be shorter), spread over the caller and
// every helper (row_band_threads in all): for work that reads rows recently written by none of
// them. Unlike run_in_row_bands it leaves the caller's recorded drawing alone, which is what the
// recorded drawing itself runs through.
void run_in_bands_of(int rows, int band_rows, RowWork work, void* context);

// The same with the bands cut as a job starting at row 0 would cut them if this job's row 0 were
// its row screen_row (so the first and the last band may be shorter), each on the thread that
// job would give it: rows at the same place of the screen get the same thread, job after job.
void run_in_aligned_bands_of(int rows, int band_rows, int screen_row, RowWork work, void* context);
