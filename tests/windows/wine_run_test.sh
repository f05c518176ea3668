#!/usr/bin/env bash
# The Wine runner (tools/wine-run.sh) from outside, as ctest runs it, in copies of a prefix:
#
#   wine_run_test.sh session PREFIX
#       the first program of a fresh session ends, and its output closes then, while the
#       session's server goes on: nothing else of Wine holds the program's streams.
#   wine_run_test.sh private PREFIX
#       50 private prefixes, 8 at a time, made from a prefix whose server saves its registry
#       over and over, all start.
#   wine_run_test.sh copy-failure PREFIX
#       a private prefix that cannot be copied is said so, one line for each of its tries, and
#       its program does not run.
set -euo pipefail
[[ $# -eq 2 && $1 =~ ^(session|private|copy-failure)$ ]] || { echo "usage: $0 session|private|copy-failure PREFIX" >&2; exit 2; }
case_name=$1
prefix=$2
runner=$(cd "$(dirname "$0")/../.." && pwd)/tools/wine-run.sh
export WINEDEBUG=-all

work=$(mktemp -d "${TMPDIR:-/tmp}/lightdemo-wine-run-test.XXXXXX")
children=()
cleanup() {
    local pid
    for pid in "${children[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    bash "$runner" --stop "$work/prefix"
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Waits, up to a bound that only a hung Wine reaches, until process PID is a Windows program:
# Wine names the process after its program (start.exe, which starts cmd) once it runs in the
# session.
wait_until_running() {
    local pid=$1 what=$2
    for _ in $(seq 1200); do
        kill -0 "$pid" 2>/dev/null || fail "$what ended before it ran"
        tr '\0' '\n' <"/proc/$pid/cmdline" 2>/dev/null | head -n 1 | grep -qi '\.exe$' && return 0
        sleep 0.1
    done
    fail "$what did not start"
}

# The processes, other than READER, that hold the file PATH open.
holders() {
    local path=$1 reader=$2 fd pid
    for fd in /proc/[0-9]*/fd/*; do
        [[ $(readlink "$fd" 2>/dev/null) == "$path" ]] || continue
        pid=${fd#/proc/}
        pid=${pid%%/*}
        [[ $pid == "$reader" ]] && continue
        echo "$pid $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | cut -c1-60)"
    done | sort -u
}

bash "$runner" --copy "$prefix" "$work/prefix"

if [[ $case_name == session ]]; then
    # The first program, cmd, reads its commands from a pipe of this script's, so that it ends
    # only once a second program holds the session's server; its output goes to a pipe that
    # stands for the one ctest reads.
    mkfifo "$work/first.in" "$work/second.in" "$work/first.out"
    exec 4<>"$work/first.in" 5<>"$work/second.in"
    cat "$work/first.out" >"$work/first.txt" &
    reader=$!
    children+=("$reader")
    bash "$runner" "$work/prefix" cmd <"$work/first.in" >"$work/first.out" 2>&1 &
    first=$!
    children+=("$first")
    wait_until_running "$first" "the first program"
    bash "$runner" "$work/prefix" cmd <"$work/second.in" >/dev/null 2>&1 &
    second=$!
    children+=("$second")
    wait_until_running "$second" "the second program"

    echo exit >&4
    wait "$first" || fail "the first program ended with status $?"
    held=$(holders "$work/first.out" "$reader")
    [[ -z $held ]] || fail "the first program has ended, but these still hold its output:"$'\n'"$held"
    wait "$reader"
    grep -q 'Microsoft Windows' "$work/first.txt" || fail "the first program's output is missing: $(cat "$work/first.txt")"
    kill -0 "$second" 2>/dev/null || fail "the session ended with the first program"
    echo exit >&5
    wait "$second" || fail "the second program ended with status $?"
    echo "the first program's output closed as it ended, while the session went on"
elif [[ $case_name == copy-failure ]]; then
    # A hive that is a folder cannot be copied as a file.
    rm "$work/prefix.at-rest/user.reg"
    mkdir "$work/prefix.at-rest/user.reg"
    status=0
    bash "$runner" --private "$work/prefix" cmd /c echo started >"$work/out.txt" 2>"$work/err.txt" </dev/null || status=$?
    [[ $status -ne 0 ]] || fail "the program ran on a prefix that was not copied: $(cat "$work/out.txt")"
    ! grep -q started "$work/out.txt" || fail "the program ran on a prefix that was not copied"
    lines=$(grep -c 'copying .*prefix.at-rest to .* failed (attempt [1-3] of 3): ' "$work/err.txt" || true)
    [[ $lines -eq 3 && $(wc -l <"$work/err.txt") -eq 3 ]] || fail "not one line for each of 3 tries:"$'\n'"$(cat "$work/err.txt")"
    echo "a copy that failed was said so and tried again: $(head -n 1 "$work/err.txt")"
else
    # The prefix's own server, started and ended over and over: it saves the registry as it
    # ends, through temporary files beside the hives, as a shared server does each time its
    # last program has gone, but many times a second.
    busy() {
        local server
        while [[ ! -e $work/stop ]]; do
            WINEPREFIX=$work/prefix wineserver -f -p0 </dev/null >/dev/null 2>&1 &
            server=$!
            sleep 0.1
            kill -TERM "$server" 2>/dev/null || true
            wait "$server" || true
        done
    }
    busy &
    busy_loop=$!
    children+=("$busy_loop")
    start_one() {
        local output status=0
        output=$(bash "$runner" --private "$work/prefix" cmd /c echo started 2>&1 </dev/null) || status=$?
        if [[ $status -eq 0 && $output == started* ]]; then
            echo started
        else
            echo "start $1 failed (status $status): ${output//$'\n'/ }"
        fi
    }
    export -f start_one
    export runner work
    seq 50 | xargs -P 8 -I{} bash -c 'start_one {}' >"$work/starts.txt"
    touch "$work/stop"
    wait "$busy_loop"
    started=$(grep -c '^started$' "$work/starts.txt" || true)
    [[ $started -eq 50 ]] || fail "$started of 50 private prefixes started:"$'\n'"$(grep -v '^started$' "$work/starts.txt")"
    echo "50 of 50 private prefixes started beside a busy server"
fi
