#!/usr/bin/env bash
# Builds the project in every configuration it is checked in and runs its tests: each one a
# workflow preset of CMakePresets.json (cmake --list-presets=workflow), which configures, builds
# and tests it. The Windows build (mingw-w64 g++) under Wine, debug (g++), release (clang++) with
# its soak, release-gcc (g++), asan (ASan+UBSan, g++) with its soak, tsan (clang++) on the tests
# that run threads, the web build (emscripten) in headless Chromium and Firefox and under node,
# and the BMP and blit fuzzers. Every build's tests include the project's checks (call circles,
# layers, and the Windows build's properties).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
bash tools/setup.sh windows
bash tools/setup.sh web

# Every build of this run holds warnings as errors; the debug build's tests also run the Windows
# build's demo under Wine, which is why the Windows build comes first.
export LIGHTDEMO_WERROR=ON
export LIGHTDEMO_WINDOWS_BUILD_DIR=$PWD/build/windows
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}

# Wine's prefix is made afresh once, by the Windows build's first Wine program, and shared by
# the rest of the run; a server left from an earlier run is ended first.
if [[ -d build/windows/wine-prefix ]]; then
    bash tools/wine-run.sh --stop "$PWD/build/windows/wine-prefix"
fi
rm -rf build/windows/wine-prefix build/windows/wine-prefix.*

for preset in windows debug release release-gcc asan tsan web fuzz; do
    echo "== $preset"
    # A cache left by another configuration of the same folder gives way, so that no test runs on
    # binaries an earlier build left behind.
    cmake --preset "$preset" >/dev/null 2>&1 || rm -rf "build/$preset"
    # The Windows build's tests open windows under Wine: they get a display of their own.
    display=()
    [[ "$preset" == "windows" ]] && display=(bash tools/xvfb.sh run)
    "${display[@]}" cmake --workflow --preset "$preset"
done
