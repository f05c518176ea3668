#!/usr/bin/env bash
# Builds the project in every configuration it is checked in and runs its tests, each a preset of
# CMakePresets.json (cmake --list-presets): the Windows build (mingw-w64 g++) under Wine, debug
# (g++), release (clang++) and release-gcc (g++), asan (ASan+UBSan, g++) on every test, tsan
# (clang++) on the tests that run threads, the web build (emscripten) in headless Chromium and
# Firefox and under node, the soaks and the BMP and blit fuzzers.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
bash tools/setup.sh windows
bash tools/setup.sh web

jobs=$(nproc)
# Every build of this run holds warnings as errors; the debug build's tests also run the Windows
# build's demo under Wine.
export LIGHTDEMO_WERROR=ON
export LIGHTDEMO_WINDOWS_BUILD_DIR=$PWD/build/windows

# Configures and builds a preset; a cache left by another configuration of the same folder gives
# way, so no test ever runs on binaries that an earlier build left behind.
build() {
    local preset=$1
    echo "== $preset build"
    if ! cmake --preset "$preset" >/dev/null; then
        rm -rf "build/$preset"
        cmake --preset "$preset" >/dev/null
    fi
    cmake --build --preset "$preset" -j"$jobs"
}

# The Windows build first: its program's imports, its ZIP and its kernels' machine code checked
# (aligned vector moves on the stack), then its tests under Wine, on a display of their own for
# the windows they open. Wine's prefix is made afresh once, by the build's first Wine program,
# and shared by the rest of the run.
rm -rf build/windows/wine-prefix build/windows/wine-prefix.lock
build windows
bash tools/check-windows-build.sh build/windows
bash tools/xvfb.sh run ctest --preset windows -j"$jobs"

for preset in debug release release-gcc asan tsan; do
    build "$preset"
    ctest --preset "$preset" -j"$jobs"
done

# The web build, with threads and without, and its test in headless Chromium and Firefox, each
# against an isolating and a plain static server (puppeteer-core at the version web/test's
# lockfile pins, with no browser download of its own), then the light's pictures under node.
build web
(cd web/test && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >/dev/null)
ctest --preset web

# The soak: the demo under a random key script, checked for exit code and memory growth in the
# release build and for sanitizer reports in the ASan+UBSan build.
echo "== soak"
ctest --preset release-soak
ctest --preset asan-soak

# The fuzzers: their regression files, then a bounded run of each from the generated seeds.
build fuzz
ctest --preset fuzz
