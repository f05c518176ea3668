#!/usr/bin/env bash
# Builds the release benchmarks in build/bench and runs them headless: the frame's drawing piece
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

# Xvfb picks a free display and writes its number to descriptor 3.
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$display_file" >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; rm -f "$display_file"' EXIT
for _ in $(seq 100); do
    [[ -s "$display_file" ]] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
done
[[ -s "$display_file" ]] || { echo "Xvfb did not start" >&2; exit 1; }
echo
echo "== pass_rate_bench, x11 on Xvfb :$(head -n 1 "$display_file") =="
SDL_VIDEODRIVER=x11 DISPLAY=":$(head -n 1 "$display_file")" ./bench/pass_rate_bench
