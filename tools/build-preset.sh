#!/usr/bin/env bash
# The one set-up and build step of the scripts: installs what the preset needs (tools/setup.sh),
# configures it and builds TARGETs (everything without one) in build/PRESET.
#
#   tools/build-preset.sh PRESET [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
[[ $# -ge 1 ]] || { echo "usage: $0 PRESET [TARGET...]" >&2; exit 2; }
preset=$1
shift
case "$preset" in
windows) bash tools/setup.sh windows ;;
web) bash tools/setup.sh web ;;
*) bash tools/setup.sh ;;
esac
cmake --preset "$preset" >/dev/null
targets=()
[[ $# -gt 0 ]] && targets=(--target "$@")
cmake --build --preset "$preset" -j"$(nproc)" "${targets[@]}"
