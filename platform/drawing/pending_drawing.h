#pragma once
// The one thing every access to pixels must know of the deferred drawing (deferred_drawing.h):
// whether the calling thread has drawing recorded that has not run yet. Internal to the platform
// layer, and free of dependencies so that the image module can include it.

// Set on the thread that has recorded drawing on the locked screen, to what runs it; null on
// every other thread, and on that one too once the recording runs.
using DrawingRunner = void (*)();
inline constinit thread_local DrawingRunner pending_drawing_runner = nullptr;

// Runs what the calling thread has recorded, if anything: the first step of every operation
// that reads, writes or frees pixels, so that it sees them as the program's order left them.
inline void run_pending_drawing() {
    if (const DrawingRunner run = pending_drawing_runner; run != nullptr) run();
}
