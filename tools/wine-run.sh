#!/usr/bin/env bash
# Runs a Windows program under Wine with the prefix kept in a build folder, making the prefix
# first when it is missing (the first start of Wine takes many seconds, so it is made once and
# shared by every program run after it).
#
#   tools/wine-run.sh PREFIX PROGRAM.exe [ARGUMENTS...]
set -euo pipefail
[[ $# -ge 2 ]] || { echo "usage: $0 PREFIX PROGRAM.exe [ARGUMENTS...]" >&2; exit 2; }
export WINEPREFIX=$1
shift
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko installer dialogs while the prefix is made.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    # Programs started at once wait for the one that makes the prefix.
    exec 9>"$WINEPREFIX.lock"
    flock 9
    if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
        wineboot -i >/dev/null 2>&1
        # The registry reaches the prefix's files when the server ends.
        wineserver -w
    fi
    flock -u 9
    exec 9>&-
fi
# exec keeps this process's id, which the program's window then carries (_NET_WM_PID).
exec wine "$@"
