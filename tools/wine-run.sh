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
#
# Copies are made from PREFIX.at-rest, the prefix as wineboot made it, on which no Wine server
# ever runs: a running server saves its registry through temporary files that come and go, and
# a copy of its prefix could catch one half-written or gone.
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

# How long a session's server stays once its last program has ended, in seconds: long enough
# that the program started after start_session finds the server that start_session started.
session_linger=10

# COPY gets SOURCE's files as hard links, for Wine only reads them, and its registry hives as
# copies of its own, for Wine writes them.
copy_files() {
    local source=$1 copy=$2 hive
    mkdir -p "$copy"
    cp -al "$source/." "$copy/" || return
    for hive in "$source"/*.reg; do
        rm -f "$copy/${hive##*/}"
        cp "$hive" "$copy/${hive##*/}" || return
    done
}

# A failed copy is said in one line, and made again from the start.
copy_at_rest() {
    local prefix=$1 copy=$2 attempt error
    for attempt in 1 2 3; do
        rm -rf "$copy"
        if error=$(copy_files "$prefix.at-rest" "$copy" 2>&1); then
            return 0
        fi
        echo "${0##*/}: copying $prefix.at-rest to $copy failed (attempt $attempt of 3): ${error%%$'\n'*}" >&2
    done
    return 1
}

make_prefix() {
    local prefix=$1
    # The mark is made once the prefix is whole: wineboot writes system.reg long before it is
    # done, and a program started on a prefix still being made can fail at once.
    local ready=$prefix/.lightdemo-prefix-ready
    [[ -f "$ready" && -d "$prefix.at-rest" ]] && return
    mkdir -p "$(dirname "$prefix")"
    # Programs started at once wait for the one that makes the prefix.
    (
        flock 9
        if [[ ! -d "$prefix.at-rest" ]]; then
            local fresh
            fresh=$(mktemp -d "$prefix.making.XXXXXX")
            if ! WINEPREFIX=$fresh wineboot -i </dev/null >/dev/null 2>&1; then
                echo "${0##*/}: wineboot could not make the prefix $prefix" >&2
                exit 1
            fi
            # The registry reaches the prefix's files when the server ends.
            WINEPREFIX=$fresh wineserver -w
            rm -f "$fresh/wineserver"
            mv "$fresh" "$prefix.at-rest"
        fi
        # A prefix made before its at-rest copy was kept is left as it is.
        if [[ ! -f "$ready" ]]; then
            copy_at_rest "$prefix" "$prefix"
            touch "$ready"
        fi
    ) 9>"$prefix.lock"
}

# The server, and the system processes that the first program of a session starts (services,
# explorer, winedevice, plugplay, svchost, rpcss), outlive that program and hold its standard
# streams: a test's output would stay open, and ctest would wait for it, until the server ends.
# They are started here on their own, with their streams on /dev/null.
start_session() {
    local prefix=$1 status=0
    # 2 is a server already running.
    WINEPREFIX=$prefix wineserver -p"$session_linger" </dev/null >/dev/null 2>&1 || status=$?
    if [[ $status -ne 0 && $status -ne 2 ]]; then
        echo "${0##*/}: the Wine server of $prefix did not start (status $status)" >&2
        return 1
    fi
    # Its first program starts the system processes; from then the server keeps them.
    WINEPREFIX=$prefix wineboot </dev/null >/dev/null 2>&1 || true
}

[[ $# -ge 2 ]] || usage
case $1 in
--copy)
    [[ $# -eq 3 ]] || usage
    make_prefix "$2"
    copy_at_rest "$2" "$3"
    # The copy's own copies start from the same prefix at rest.
    rm -rf "$3.at-rest"
    cp -al "$2.at-rest" "$3.at-rest"
    touch "$3/.lightdemo-prefix-ready"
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
    make_prefix "$1"
    private=$(mktemp -d "${TMPDIR:-/tmp}/lightdemo-wine.XXXXXX")
    trap 'WINEPREFIX="$private/prefix" wineserver -k 2>/dev/null || true; rm -rf "$private"' EXIT
    copy_at_rest "$1" "$private/prefix"
    shift
    if [[ -n $dpi ]]; then
        WINEPREFIX=$private/prefix wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f </dev/null >/dev/null 2>&1
        # The registry reaches the prefix's files when the server ends; the program's server
        # then starts with the DPI.
        WINEPREFIX=$private/prefix wineserver -w
    fi
    start_session "$private/prefix"
    status=0
    WINEPREFIX=$private/prefix wine "$@" || status=$?
    exit "$status"
    ;;
*)
    make_prefix "$1"
    start_session "$1"
    export WINEPREFIX=$1
    shift
    # exec keeps this process's id, which the program's window then carries (_NET_WM_PID).
    exec wine "$@"
    ;;
esac
