#!/usr/bin/env bash
# Builds the release demo (the release preset, the build the tests of tools/run-tests.sh use
# too) and runs it next to the picture the build makes for it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target lightdemo background -j"$(nproc)"
cd build/release
exec ./demo/lightdemo
