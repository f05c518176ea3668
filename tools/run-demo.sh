#!/usr/bin/env bash
# Builds the demo (release) and runs it next to the picture the build makes for it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DLIGHTDEMO_TESTS=OFF >/dev/null
cmake --build build/release --target lightdemo background -j"$(nproc)"
cd build/release
exec ./demo/lightdemo
