#!/usr/bin/env bash
# Builds the release demo (the release preset, the build the tests of tools/run-tests.sh use
# too) and runs it next to the picture the build makes for it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build-preset.sh release lightdemo background
cd build/release
exec ./demo/lightdemo
