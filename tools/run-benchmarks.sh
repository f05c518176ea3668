#!/usr/bin/env bash
# Builds the benchmarks of the release preset (build/release) and runs them headless: the frame's drawing piece
# by piece against memcpy (frame_bench), then the pass rate of the real program loop
# (pass_rate_bench), each ending with its table of figures and targets. Then pass_rate_bench
# runs once more in a real X window, on a private Xvfb with SDL's x11 driver, where presenting
# costs what it costs on a desktop.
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

bash tools/build-preset.sh release frame_bench pass_rate_bench background

export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-dummy}"
# The demo reads ow.bmp from its working folder, where the build puts it.
cd build/release
echo
echo "== frame_bench =="
./bench/frame_bench
echo
echo "== pass_rate_bench =="
./bench/pass_rate_bench "${pass_rate_args[@]}"

echo
echo "== pass_rate_bench, x11 on a private Xvfb =="
SDL_VIDEODRIVER=x11 bash ../../tools/xvfb.sh run ./bench/pass_rate_bench
