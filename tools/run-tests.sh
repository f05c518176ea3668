#!/usr/bin/env bash
# Builds the project in every configuration it is checked in and runs its tests:
# debug (g++), release (clang++ and g++), ASan+UBSan (g++) on every test, TSan (clang++) on the
# tests of the window thread, the lock, the keyboard and the demo, the web build (emscripten) in
# headless Chromium and Firefox and under node, and the BMP and blit fuzzers.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh

jobs=$(nproc)
export CTEST_OUTPUT_ON_FAILURE=1
suppressions="$PWD/tools/sanitizers"

configure_and_build() {
    local name=$1
    shift
    echo "== $name build"
    cmake -S . -B "build/$name" -DLIGHTDEMO_WERROR=ON "$@" >/dev/null
    cmake --build "build/$name" -j"$jobs"
}

configure_and_build debug -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=g++
ctest --test-dir build/debug -j"$jobs"

configure_and_build release -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ -DLIGHTDEMO_BENCH=ON
ctest --test-dir build/release -j"$jobs"

# g++ drops more than clang does when optimising, undefined behaviour included, so the whole
# suite runs on its optimised build too; no benchmarks, to keep the run short.
configure_and_build release-gcc -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++
ctest --test-dir build/release-gcc -j"$jobs"

configure_and_build asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=g++ -DLIGHTDEMO_SANITIZE=address
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1" \
LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0" \
UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
    ctest --test-dir build/asan -j"$jobs"

configure_and_build tsan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DLIGHTDEMO_SANITIZE=thread
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$suppressions/tsan.supp" \
    ctest --test-dir build/tsan -j"$jobs" -L threads

# The web build, with threads and without, and its test in headless Chromium and Firefox, each
# against an isolating and a plain static server (puppeteer-core at the version web/test's
# lockfile pins, with no browser download of its own), then the light's pictures under node.
echo "== web build"
bash tools/setup.sh web
emcmake cmake -S . -B build/web -DCMAKE_BUILD_TYPE=Release -DLIGHTDEMO_WERROR=ON >/dev/null
cmake --build build/web -j"$jobs"
(cd web/test && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >/dev/null)
(cd web/test && LIGHTDEMO_WEB_BUILD="$PWD/../../build/web" npm test --silent)

# The soak: the demo under a random key script, checked for exit code and memory growth in the
# release build and for sanitizer reports in the ASan+UBSan build.
echo "== soak"
(cd build/release && ./tests/soak --seconds "${LIGHTDEMO_SOAK_SECONDS:-60}" --seed 1)
(cd build/asan &&
    ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
    LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0" \
    UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
    ./tests/soak --seconds 20 --seed 2 --no-memory-check)

# The fuzzers: their regression files, then a bounded run of each from the generated seeds.
echo "== fuzz build"
cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DLIGHTDEMO_WERROR=ON \
    -DLIGHTDEMO_SANITIZE=address -DLIGHTDEMO_FUZZ=ON -DLIGHTDEMO_TESTS=OFF >/dev/null
cmake --build build/fuzz -j"$jobs" --target fuzz_bmp fuzz_blit make_bmp_seeds
bash tools/run-fuzzers.sh build/fuzz "${LIGHTDEMO_FUZZ_SECONDS:-60}"
