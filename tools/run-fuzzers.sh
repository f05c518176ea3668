#!/usr/bin/env bash
# Replays the fuzzers' regression files, then runs each fuzzer for a bounded time from the
# generated seeds. Usage: run-fuzzers.sh BUILD_DIR [SECONDS] (default LIGHTDEMO_FUZZ_SECONDS, or
# 60). The fuzz build's test (ctest --preset fuzz) runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
seconds=${2:-${LIGHTDEMO_FUZZ_SECONDS:-60}}

corpus="$build/corpus"
rm -rf "$corpus"
mkdir -p "$corpus/bmp" "$corpus/blit"
"$build/fuzz/make_bmp_seeds" "$corpus/bmp" >/dev/null

for target in bmp blit; do
    regressions="fuzz/regressions/$target"
    if compgen -G "$regressions/*" >/dev/null; then
        if ! "$build/fuzz/fuzz_$target" "$regressions"/* >"$build/replay_$target.log" 2>&1; then
            echo "== fuzz_$target FAILED on a regression file; its log:"
            tail -n 60 "$build/replay_$target.log"
            exit 1
        fi
        echo "== fuzz_$target: replayed $(grep -c '^Executed' "$build/replay_$target.log") regression files"
    fi
done

# Both fuzzers run at once, from the seeds and the regression files; new inputs go to the
# build's corpus, never into the source tree.
pids=()
for target in bmp blit; do
    "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 \
        "$corpus/$target" "fuzz/regressions/$target" >"$build/fuzz_$target.log" 2>&1 &
    pids+=($!)
done
status=0
for i in 0 1; do
    target=$([[ $i -eq 0 ]] && echo bmp || echo blit)
    if ! wait "${pids[$i]}"; then
        status=1
        echo "== fuzz_$target FAILED; its log:"
        tail -n 60 "$build/fuzz_$target.log"
    else
        echo "== fuzz_$target: $(grep -E '^stat::number_of_executed_units' "$build/fuzz_$target.log" | awk '{print $2}') executions, corpus $(ls "$corpus/$target" | wc -l) files"
    fi
done
exit $status
