#!/usr/bin/env bash
# A long soak of the demo: run-soak.sh [SECONDS] [SEED] (default an hour, seed 1). Runs the
# release preset's build with the memory check, then the asan preset's (ASan+UBSan, whose options
# are built in) for a tenth of the time.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-3600}
seed=${2:-1}
for preset in release asan; do bash tools/build-preset.sh "$preset" soak background; done
(cd build/release && ./tests/soak --seconds "$seconds" --seed "$seed")
(cd build/asan && ./tests/soak --seconds $((seconds / 10 > 10 ? seconds / 10 : 10)) --seed "$seed" --no-memory-check)
