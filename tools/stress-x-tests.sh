#!/usr/bin/env bash
# Runs the tests that open real X windows (ctest's label display, the Wine demo's among them) again
# and again, PARALLEL at once, to show that they hold under load: each test up to ROUNDS times,
# until it fails. Without BUILD_DIR it builds the debug preset, with the Windows build whose demo
# the Wine test runs.
#
#   tools/stress-x-tests.sh ROUNDS PARALLEL [BUILD_DIR]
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
    export LIGHTDEMO_WERROR=ON LIGHTDEMO_WINDOWS_BUILD_DIR="$PWD/build/windows"
    bash tools/build-preset.sh windows lightdemo background >/dev/null
    bash tools/build-preset.sh debug >/dev/null
    build=$PWD/build/debug
fi
exec ctest --test-dir "$build" -L display --repeat until-fail:"$rounds" -j "$parallel" --output-on-failure
