#pragma once
// Drawing on the locked screen, recorded and run later, band by band.
//
// While a thread holds the screen lock (lock_screen), put_image and draw_text onto the screen
// are recorded instead of drawn. The recording runs when the lock is released (unlock_screen,
// close_screen), and earlier whenever that thread touches pixels in any other way first: an
// image_row, a destroy_image, or a put_image or draw_text onto anything but the locked screen.
// It runs in bands of a few rows, every recorded operation in its order within a band, so that
// the rows of the background, the pictures and the screen that a band touches stay in a core's
// cache while all the operations pass over them; the bands are spread over the band threads
// (row_bands.h). Everything observable is as if each operation had run at once: the pixels, the
// line marks (made when an operation is recorded), the lock and put_image's result (decided
// when it is recorded, from the same checks).
//
// The rule this asks of callers: a put onto the locked screen reads its source image when the
// recording runs, not when put_image returns. On the drawing thread nothing more is needed, as
// everything that reaches pixels through the platform runs the recording first; only row
// pointers (image_row) taken before the put and written through afterwards, before the unlock,
// would change what it reads. Another thread must not change or destroy a source image while
// the thread that put it still holds the screen lock.
//
// Puts onto other images, and drawing on a screen the caller has not locked, run at once. The
// browser build without threads keeps every drawing immediate by default: it has no helpers,
// and its blend already waits on the page's memory more than on arithmetic.
// Internal to the platform layer; tests and benchmarks compare both paths through the switch of
// test_hooks.h.

#include <string_view>

#include "platform/drawing/draw_rows.h"

// Records one operation onto the locked screen; under the screen lock only. The text's bytes
// are copied. When memory for the record runs out, the recording so far and then this operation
// run at once, which gives the same pixels.
void record_put(const PutRows& put);
void record_text(const TextRows& text);

// Set on the thread that has recorded drawing on the locked screen, to what runs it; null on
// every other thread, and on that one too once the recording runs.
using DrawingRunner = void (*)();
inline constinit thread_local DrawingRunner recorded_drawing_runner = nullptr;

// Runs what the calling thread has recorded, and forgets it; nothing when it has recorded
// nothing. The first step of every operation that reads, writes or frees pixels, so that it
// sees them as the program's order left them; under the screen lock that the recording was
// made under.
inline void run_recorded_drawing() {
    if (const DrawingRunner run = recorded_drawing_runner; run != nullptr) run();
}
