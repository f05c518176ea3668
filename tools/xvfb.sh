#!/usr/bin/env bash
# The one way this project starts an X server of its own: Xvfb on a free display that it picks
# itself, a screen of 1024 × 768, no TCP listener, kept until its last client leaves.
#
#   tools/xvfb.sh serve DEPTH [WxH] becomes that Xvfb, DEPTH bits per pixel (and a screen of WxH),
#                                   and writes the display number to descriptor 3
#                                   (testing/x11_session.cpp)
#   tools/xvfb.sh run [--size WxH] [--weston] COMMAND...
#                                   runs COMMAND with DISPLAY on such an Xvfb of 24 bits (WxH for
#                                   a larger screen), which ends with it (the Windows build's
#                                   tests under Wine); with --weston, also with WAYLAND_DISPLAY
#                                   and XDG_RUNTIME_DIR on a weston nested in it (the Wayland
#                                   side's benchmark)
set -euo pipefail
[[ $# -ge 2 ]] || { echo "usage: $0 serve DEPTH | run COMMAND..." >&2; exit 2; }
mode=$1
shift
size=1024x768
xvfb_arguments() { echo -displayfd "$1" -screen 0 "${size}x$2" -nolisten tcp -noreset; }

# Waits up to 10 s until the command after WHAT and PID succeeds, while process PID runs.
wait_until() {
    local what=$1 pid=$2
    shift 2
    for _ in $(seq 100); do
        "$@" && return 0
        kill -0 "$pid" 2>/dev/null || { echo "$what did not start" >&2; exit 1; }
        sleep 0.1
    done
    echo "$what did not get ready" >&2
    exit 1
}

case "$mode" in
serve)
    if [[ $# -ge 2 ]]; then
        [[ "$2" =~ ^[0-9]+x[0-9]+$ ]] || { echo "usage: $0 serve DEPTH [WxH]" >&2; exit 2; }
        size=$2
    fi
    # shellcheck disable=SC2046
    exec Xvfb $(xvfb_arguments 3 "$1")
    ;;
run)
    if [[ "$1" == "--size" ]]; then
        [[ $# -ge 3 && "$2" =~ ^[0-9]+x[0-9]+$ ]] || { echo "usage: $0 run [--size WxH] COMMAND..." >&2; exit 2; }
        size=$2
        shift 2
    fi
    weston=0
    if [[ "${1:-}" == "--weston" ]]; then
        weston=1
        shift
    fi
    [[ $# -ge 1 ]] || { echo "usage: $0 run [--size WxH] [--weston] COMMAND..." >&2; exit 2; }
    numbers=$(mktemp "${TMPDIR:-/tmp}/xvfb-display.XXXXXX")
    exec 9>"$numbers"
    # shellcheck disable=SC2046
    Xvfb $(xvfb_arguments 9 24) >/dev/null 2>&1 &
    server=$!
    exec 9>&-
    children=("$server")
    runtime=""
    trap 'kill "${children[@]}" 2>/dev/null || true; wait "${children[@]}" 2>/dev/null || true; rm -rf "$numbers" "$runtime"' EXIT
    # The display number is written once the server listens.
    wait_until "Xvfb" "$server" test -s "$numbers"
    export DISPLAY=":$(head -n 1 "$numbers")"
    if [[ $weston -eq 1 ]]; then
        runtime=$(mktemp -d "${TMPDIR:-/tmp}/weston-runtime.XXXXXX")
        chmod 700 "$runtime"
        XDG_RUNTIME_DIR="$runtime" weston --backend=x11-backend.so --use-pixman --socket=wayland-nested \
            --width=1000 --height=760 --idle-time=0 --no-config --log="$runtime/weston.log" &
        children+=($!)
        wait_until "weston" "$!" test -S "$runtime/wayland-nested"
        export WAYLAND_DISPLAY=wayland-nested XDG_RUNTIME_DIR="$runtime"
    fi
    status=0
    "$@" || status=$?
    exit "$status"
    ;;
*)
    echo "usage: $0 serve DEPTH | run COMMAND..." >&2
    exit 2
    ;;
esac
