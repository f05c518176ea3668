#pragma once
// Work on rows shared out in bands over the drawing thread and the band threads.
//
// The platform keeps a few band threads, threads that share large drawing jobs (their number
// follows the cores the process may run on). Work whose rows are independent of one another, such as writing a
// picture row by row, can borrow them: the rows are cut into bands, and the caller and the
// helpers take bands until none is left. When the helpers are busy with other work, or the
// process runs on one core, every band runs on the caller's thread, in order. Drawing the
// calling thread has recorded on the locked screen runs first, as for any other access to
// pixels, so the work sees them in the program's order.

// Called with a band [first_row, end_row) of the rows; context is the caller's.
using RowWork = void (*)(void* context, int first_row, int end_row);

// Calls work(context, first, end) for bands of band_rows rows (the last one may be shorter, and
// band_rows below 1 counts as 1) that together cover rows 0 to rows − 1 once each, in no
// particular order and on any of the threads; returns when every band is done. Nothing when rows
// is 0 or less. The bands must not depend on one another, and work must not itself call
// run_in_row_bands (such a call runs on its caller alone).
void run_in_row_bands(int rows, int band_rows, RowWork work, void* context);

// The drawing on the locked screen runs in bands of this many screen rows, each band on the same
// thread frame after frame while no thread is held up.
inline constexpr int SCREEN_BAND_ROWS = 16;

// Like run_in_row_bands, for rows that the next frames draw onto the screen with row 0 at screen
// row screen_row (any value, on the screen or off it), as a light's picture: the bands are cut
// along the screen's, each on the thread that draws those screen rows, so the rows written here
// are still in that thread's cache when a frame reads them.
void run_in_screen_aligned_bands(int rows, int screen_row, RowWork work, void* context);

// How many threads share the bands of run_in_row_bands at most, the caller included.
int row_band_threads();
