// The threads that share the drawing of a frame in the build with threads, the drawing thread
// included: one for each core the browser reports, at least one and at most
// @LIGHTDEMO_WEB_BAND_THREADS@ (CMakeLists.txt). Computed as the program's script loads, before
// its pool of workers is started from it (PTHREAD_POOL_SIZE: one worker more than this for the
// program's main thread and its window thread, the rest for the band threads), and read back on
// the browser's main thread for the helpers (platform/web/cores_threads.cpp), so that the two
// cannot differ.
var lightdemoBandThreads = (function () {
  var cores = 1;
  if (typeof navigator === "object" && navigator.hardwareConcurrency) {
    cores = navigator.hardwareConcurrency;
  } else if (typeof process === "object" && typeof require === "function") {
    cores = require("os").cpus().length;
  }
  return Math.max(1, Math.min(@LIGHTDEMO_WEB_BAND_THREADS@, Math.floor(Number(cores)) || 1));
})();
