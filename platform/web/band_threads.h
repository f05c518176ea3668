#pragma once
// How many threads share a frame's drawing in a page. Internal to the platform layer.

// The threads that share the work of run_in_bands_of, the caller included: the count the page
// sized its pool of workers for (platform/web/band_threads.js), which the blit helpers never
// exceed; 1 in the build without threads. Asks the browser's main thread, so call it from a
// thread the main thread does not wait for.
int page_band_threads();
