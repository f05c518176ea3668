#!/usr/bin/env bash
# Builds the Windows demo (cmake --preset windows) and runs it under Wine next to its picture,
# for trying the Windows build on Linux. Wine's prefix is kept in build/windows/wine-prefix.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build-preset.sh windows lightdemo background
cd build/windows
exec ../../tools/wine-run.sh "$PWD/wine-prefix" demo/lightdemo.exe
