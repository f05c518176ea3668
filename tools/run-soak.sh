#!/usr/bin/env bash
# A long soak of the demo: run-soak.sh [SECONDS] [SEED] (default an hour, seed 1). Runs the
# release build with the memory check, then the ASan+UBSan build for a tenth of the time.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-3600}
seed=${2:-1}
bash tools/setup.sh
for name in release asan; do
    sanitize=$([[ $name == asan ]] && echo address || echo "")
    build_type=$([[ $name == asan ]] && echo Debug || echo Release)
    cmake -S . -B "build/soak-$name" -DCMAKE_BUILD_TYPE=$build_type -DLIGHTDEMO_SANITIZE=$sanitize >/dev/null
    cmake --build "build/soak-$name" -j"$(nproc)" --target soak background
done
(cd build/soak-release && ./tests/soak --seconds "$seconds" --seed "$seed")
suppressions="$PWD/tools/sanitizers"
(cd build/soak-asan &&
    ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" LSAN_OPTIONS="suppressions=$suppressions/lsan.supp" \
    UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
    ./tests/soak --seconds $((seconds / 10 > 10 ? seconds / 10 : 10)) --seed "$seed" --no-memory-check)
