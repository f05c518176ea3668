#!/usr/bin/env bash
# The one way this project starts an X server of its own: Xvfb on a free display that it picks
# itself, a screen of 1024 × 768, no TCP listener, kept until its last client leaves.
#
#   tools/xvfb.sh serve DEPTH [WxH] becomes that Xvfb, DEPTH bits per pixel (and a screen of WxH),
#                                   and writes the display number to descriptor 3
#                                   (testing/x11_session.cpp)
#   tools/xvfb.sh run [--size WxH] COMMAND...
#                                   runs COMMAND with DISPLAY on such an Xvfb of 24 bits (WxH for
#                                   a larger screen), which ends with it (the Windows build's
#                                   tests under Wine)
set -euo pipefail
[[ $# -ge 2 ]] || { echo "usage: $0 serve DEPTH | run COMMAND..." >&2; exit 2; }
mode=$1
shift
size=1024x768
xvfb_arguments() { echo -displayfd "$1" -screen 0 "${size}x$2" -nolisten tcp -noreset; }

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
    numbers=$(mktemp "${TMPDIR:-/tmp}/xvfb-display.XXXXXX")
    exec 9>"$numbers"
    # shellcheck disable=SC2046
    Xvfb $(xvfb_arguments 9 24) >/dev/null 2>&1 &
    server=$!
    exec 9>&-
    trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -f "$numbers"' EXIT
    # The display number is written once the server listens.
    for _ in $(seq 100); do
        [[ -s "$numbers" ]] && break
        kill -0 "$server" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
        sleep 0.1
    done
    [[ -s "$numbers" ]] || { echo "Xvfb gave no display" >&2; exit 1; }
    export DISPLAY=":$(head -n 1 "$numbers")"
    status=0
    "$@" || status=$?
    exit "$status"
    ;;
*)
    echo "usage: $0 serve DEPTH | run COMMAND..." >&2
    exit 2
    ;;
esac
