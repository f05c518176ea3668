#!/usr/bin/env bash
# Builds the release benchmarks in build/bench and runs them headless: the frame's drawing piece
# by piece against memcpy (frame_bench), then the pass rate of the real program loop
# (pass_rate_bench), each ending with its table of figures and targets.
#
#   tools/run-benchmarks.sh [--soak-seconds N]
#
# --soak-seconds N also runs the demo idle for N seconds and compares resident memory at 5 s
# with the end.
set -euo pipefail
cd "$(dirname "$0")/.."

pass_rate_args=()
while [[ $# -gt 0 ]]; do
    case "$1" in
        --soak-seconds)
            [[ $# -ge 2 ]] || { echo "usage: $0 [--soak-seconds N]" >&2; exit 2; }
            pass_rate_args+=(--soak-seconds "$2")
            shift 2
            ;;
        *)
            echo "usage: $0 [--soak-seconds N]" >&2
            exit 2
            ;;
    esac
done

bash tools/setup.sh
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DLIGHTDEMO_BENCH=ON -DLIGHTDEMO_TESTS=OFF >/dev/null
cmake --build build/bench --target frame_bench pass_rate_bench background -j"$(nproc)"

export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-dummy}"
# The demo reads ow.bmp from its working folder, where the build puts it.
cd build/bench
echo
echo "== frame_bench =="
./bench/frame_bench
echo
echo "== pass_rate_bench =="
./bench/pass_rate_bench "${pass_rate_args[@]}"
