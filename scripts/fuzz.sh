#!/usr/bin/env bash
# Fuzzes the number reader with libFuzzer (clang, with the address and
# undefined-behaviour sanitizers) for the given number of seconds; a crash,
# a leak or undefined behaviour fails.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
bash scripts/setup.sh clang libclang-rt-14-dev cmake make
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(nproc)"
corpus=build-fuzz/corpus
mkdir -p "$corpus"
printf '0.000001\n0.001\n1000\n0\n0\n' >"$corpus/worked"
printf 'abc\n' >"$corpus/letters"
printf '1.5.3 3,5 -\n1e+x infinity NaN 0x1p3' >"$corpus/edges"
log=build-fuzz/fuzz.log
status=0
./build-fuzz/fuzz/reader_fuzz -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 "$corpus" >"$log" 2>&1 || status=$?
grep -E '^#[0-9]+[[:space:]]+DONE|^stat::(number_of_executed_units|average_exec_per_sec|new_units_added)' "$log" || true
if [ "$status" -ne 0 ]; then
    tail -n 60 "$log"
    echo "fuzzing found a fault (status $status)" >&2
    exit 1
fi
