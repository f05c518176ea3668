#!/usr/bin/env bash
# Builds the benchmarks of the release preset (build/release) and runs them headless: the frame's drawing piece
# by piece against memcpy (frame_bench), then the pass rate of the real program loop
# (pass_rate_bench, on the test side), each ending with its table of figures and targets. Then
# pass_rate_bench runs once more in a real X window (--window), on a private Xvfb with SDL's x11 driver, where presenting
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
SDL_VIDEODRIVER=x11 bash ../../tools/xvfb.sh run ./bench/pass_rate_bench --window

# The window's scaled copy on a desktop at 200 %: the idle pass rate with each screen pixel shown
# as 2 x 2 window pixels against 1 x 1, the two runs taking turns five times in one X server.
echo
echo "== presenting at 2x / at 1x (GDK_SCALE), x11 on a private Xvfb of 2048 x 1600 =="
SDL_VIDEODRIVER=x11 bash ../../tools/xvfb.sh run --size 2048x1600 bash -c '
    idle_rate() { ./bench/pass_rate_bench --window --rounds 1 --seconds 1 | sed -n "s/^idle  *\([0-9.]*\) .*/\1/p" | head -n 1; }
    ratios=()
    for round in 1 2 3 4 5; do
        at1=$(GDK_SCALE=1 idle_rate)
        at2=$(GDK_SCALE=2 idle_rate)
        ratio=$(python3 -c "print(f\"{$at2 / $at1:.3f}\")")
        echo "round $round: idle passes/s at 1x $at1, at 2x $at2, 2x / 1x $ratio"
        ratios+=("$ratio")
    done
    python3 -c "import statistics, sys; print(\"presenting at 2x / at 1x, in turn (median of 5):\", f\"{statistics.median(map(float, sys.argv[1:])):.3f}\")" "${ratios[@]}"
'

# The Wayland side against SDL's X side: the idle pass rate with the frames presented to weston
# (nested in the same Xvfb) against the same on X, the two runs taking turns five times.
echo
echo "== presenting on Wayland / on X, weston nested in a private Xvfb =="
bash ../../tools/xvfb.sh run --size 1100x800 --weston bash -c '
    idle_rate() { ./bench/pass_rate_bench --window --rounds 1 --seconds 1 | sed -n "s/^idle  *\([0-9.]*\) .*/\1/p" | head -n 1; }
    ratios=()
    for round in 1 2 3 4 5; do
        on_x=$(LIGHTDEMO_WINDOW=x11 SDL_VIDEODRIVER=x11 idle_rate)
        on_wayland=$(LIGHTDEMO_WINDOW=wayland idle_rate)
        ratio=$(python3 -c "print(f\"{$on_wayland / $on_x:.3f}\")")
        echo "round $round: idle passes/s on X $on_x, on Wayland $on_wayland, Wayland / X $ratio"
        ratios+=("$ratio")
    done
    python3 -c "import statistics, sys; print(\"presenting on Wayland / on X, in turn (median of 5):\", f\"{statistics.median(map(float, sys.argv[1:])):.3f}\")" "${ratios[@]}"
'
