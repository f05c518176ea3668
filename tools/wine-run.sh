#!/usr/bin/env bash
# Runs Windows programs under Wine with the prefix kept in a build folder, making the prefix
# first when it is missing: the first start of Wine takes many seconds, so the prefix is made
# once and shared by everything run after it.
#
#   tools/wine-run.sh PREFIX PROGRAM.exe [ARGUMENTS...]
#       runs the program in PREFIX; the process keeps this script's id.
#   tools/wine-run.sh --private PREFIX PROGRAM.exe [ARGUMENTS...]
#       runs it in a copy of PREFIX of its own, with a Wine server of its own, and removes the
#       copy afterwards. Programs of one Wine server share one desktop: a window that comes to
#       the front takes the keyboard from every other, whatever X display each is on, so
#       programs run at once need a server each.
#   tools/wine-run.sh --private --dpi DPI PREFIX PROGRAM.exe [ARGUMENTS...]
#       the same with the copy's screen at DPI dots per inch (96 is 100 %, 192 is 200 %): Wine
#       takes it from the user's LogPixels (HKCU\Control Panel\Desktop, a REG_DWORD) as its
#       server starts, so it is set before the program's server starts.
#   tools/wine-run.sh --copy PREFIX COPY
#       makes COPY a copy of PREFIX (made first when missing) for `tools/wine-run.sh COPY ...`.
#   tools/wine-run.sh --stop PREFIX
#       ends the Wine server of PREFIX, and with it every program still running there.
set -euo pipefail

usage() {
    echo "usage: $0 [--private [--dpi DPI]] PREFIX PROGRAM.exe [ARGUMENTS...] | --copy PREFIX COPY | --stop PREFIX" >&2
    exit 2
}

export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko installer dialogs while a prefix is made, and no debugger on a crash: Wine's
# starts, finds no one to talk to and waits, so a program that crashed would hang until its
# test's timeout and keep the prefix's server busy for the tests after it. Without it the crash
# ends the program at once.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winedbg.exe=d}

make_prefix() {
    local prefix=$1
    # The mark is made once the prefix is whole: wineboot writes system.reg long before it is
    # done, and a program started on a prefix still being made can fail at once.
    local ready=$prefix/.lightdemo-prefix-ready
    [[ -f "$ready" ]] && return
    mkdir -p "$(dirname "$prefix")"
    # Programs started at once wait for the one that makes the prefix.
    (
        flock 9
        if [[ ! -f "$ready" ]]; then
            WINEPREFIX=$prefix wineboot -i >/dev/null 2>&1
            # The registry reaches the prefix's files when the server ends.
            WINEPREFIX=$prefix wineserver -w
            touch "$ready"
        fi
    ) 9>"$prefix.lock"
}

# Hard links for Wine's files, which it only reads, and copies of the registry, which it writes.
copy_prefix() {
    local prefix=$1 copy=$2
    make_prefix "$prefix"
    rm -rf "$copy"
    cp -al "$prefix" "$copy"
    rm -f "$copy/wineserver"
    for hive in "$copy"/*.reg; do
        rm -f "$hive"
        cp "$prefix/$(basename "$hive")" "$hive"
    done
}

[[ $# -ge 2 ]] || usage
case $1 in
--copy)
    [[ $# -eq 3 ]] || usage
    copy_prefix "$2" "$3"
    ;;
--stop)
    [[ $# -eq 2 ]] || usage
    WINEPREFIX=$2 wineserver -k 2>/dev/null || true
    ;;
--private)
    shift
    dpi=
    if [[ ${1:-} == --dpi ]]; then
        [[ ${2:-} =~ ^[1-9][0-9]*$ ]] || usage
        dpi=$2
        shift 2
    fi
    [[ $# -ge 2 ]] || usage
    private=$(mktemp -d "${TMPDIR:-/tmp}/lightdemo-wine.XXXXXX")
    trap 'WINEPREFIX="$private/prefix" wineserver -k 2>/dev/null || true; rm -rf "$private"' EXIT
    copy_prefix "$1" "$private/prefix"
    shift
    if [[ -n $dpi ]]; then
        WINEPREFIX=$private/prefix wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
        # The registry reaches the prefix's files when the server ends; the program's server
        # then starts with the DPI.
        WINEPREFIX=$private/prefix wineserver -w
    fi
    status=0
    WINEPREFIX=$private/prefix wine "$@" || status=$?
    exit "$status"
    ;;
*)
    make_prefix "$1"
    export WINEPREFIX=$1
    shift
    # exec keeps this process's id, which the program's window then carries (_NET_WM_PID).
    exec wine "$@"
    ;;
esac
