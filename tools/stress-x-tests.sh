#!/usr/bin/env bash
# Runs the tests that need a real X server (tests/*_x11_test, every case on its own, as ctest
# runs them) ROUNDS times over, PARALLEL at once, each with its own Xvfb, and reports every
# failure with its output. A debug build starts its programs more slowly, which widens the
# races between a program's start-up and the test that looks for its window.
#
#   tools/stress-x-tests.sh ROUNDS PARALLEL [BUILD_DIR]
#
# Without BUILD_DIR it builds and uses the debug preset's build/debug, as tools/run-tests.sh
# does, with the Windows build (build/windows) whose demo its Wine test runs.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
    echo "usage: $0 ROUNDS PARALLEL [BUILD_DIR]" >&2
    exit 2
}
[[ $# -eq 2 || $# -eq 3 ]] || usage
[[ "$1" =~ ^[1-9][0-9]*$ && "$2" =~ ^[1-9][0-9]*$ ]] || usage
rounds=$1
parallel=$2
if [[ $# -eq 3 ]]; then
    build=$(cd "$3" && pwd)
else
    bash tools/setup.sh
    bash tools/setup.sh windows
    export LIGHTDEMO_WERROR=ON LIGHTDEMO_WINDOWS_BUILD_DIR="$PWD/build/windows"
    cmake --preset windows >/dev/null
    cmake --build build/windows -j"$(nproc)" --target lightdemo background >/dev/null
    cmake --preset debug >/dev/null
    cmake --build --preset debug -j"$(nproc)" >/dev/null
    build=$PWD/build/debug
fi

# Every case of every X test program, as PROGRAM CASE.
cases=()
for program in "$build"/tests/*_x11_test; do
    [[ -x "$program" ]] || continue
    suite=
    while IFS= read -r line; do
        if [[ "$line" =~ ^([^[:space:]]+\.)$ ]]; then
            suite=${BASH_REMATCH[1]}
        elif [[ "$line" =~ ^[[:space:]]+([^[:space:]]+) ]]; then
            cases+=("$program $suite${BASH_REMATCH[1]}")
        fi
    done < <("$program" --gtest_list_tests)
done
[[ ${#cases[@]} -gt 0 ]] || { echo "no X tests in $build/tests" >&2; exit 1; }

logs=$(mktemp -d "${TMPDIR:-/tmp}/stress-x-tests.XXXXXX")
echo "${#cases[@]} X test cases × $rounds rounds × $parallel copies, $parallel at once; logs in $logs"

# One run: its log is kept only when it fails.
run_one() {
    local number=$1 program=$2 name=$3
    local log="$logs/$number-$name.log"
    if (cd "$build" && SDL_VIDEODRIVER=dummy LIGHTDEMO_BUILD_DIR="$build" \
            timeout 300 "$program" --gtest_filter="$name" >"$log" 2>&1); then
        rm -f "$log"
        echo "pass $name"
    else
        echo "FAIL $name (log $log)"
    fi
}
export -f run_one
export logs build

number=0
for ((round = 1; round <= rounds; ++round)); do
    for ((copy = 1; copy <= parallel; ++copy)); do
        for entry in "${cases[@]}"; do
            number=$((number + 1))
            echo "$number $entry"
        done
    done
done | xargs -P "$parallel" -L 1 bash -c 'run_one "$@"' _ >"$logs/results"

runs=$(wc -l <"$logs/results")
failures=$(grep -c '^FAIL' "$logs/results" || true)
for entry in "${cases[@]}"; do
    name=${entry#* }
    echo "  $name: $(grep -c "^pass $name\$" "$logs/results" || true) passed, $(grep -c "^FAIL $name " "$logs/results" || true) failed"
done
echo "$failures failures in $runs runs"
if [[ $failures -gt 0 ]]; then
    for log in "$logs"/*.log; do
        echo
        echo "== $log"
        grep -E 'Failure|Expected|Which is|differ|process|^  0x|FAILED' "$log" | head -40
    done
    exit 1
fi
rm -rf "$logs"
