#!/usr/bin/env bash
# Fuzzes the number reader, the typed function's steps (reading,
# derivation, printing, compilation and evaluation) and the machine code of
# its tapes against the interpreter, with libFuzzer (clang, with the address
# and undefined-behaviour sanitizers) for the given number of seconds, split
# between the three targets; a crash, a leak, a hang or undefined behaviour
# fails.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
bash scripts/setup.sh clang libclang-rt-14-dev cmake make
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(nproc)"
corpus=build-fuzz/corpus
mkdir -p "$corpus/reader" "$corpus/expression" "$corpus/tape_code"
printf '0.000001\n0.001\n1000\n0\n0\n' >"$corpus/reader/worked"
printf 'abc\n' >"$corpus/reader/letters"
printf '1.5.3 3,5 -\n1e+x infinity NaN 0x1p3' >"$corpus/reader/edges"
printf '(y - x^2)^2 + (1 - x^2)^2' >"$corpus/expression/jn"
printf -- '-4*x*(y - x^2) - 4*x*(1 - x^2); (y - x^2)*2' >"$corpus/expression/gradient"
printf '2*x^2 - 1.05*x^4 + x^6/6 + x*y + y^2' >"$corpus/expression/camel3"
printf 'sqrt(abs(x))*exp(-y^2) + log(1 + x^2)/tan(y) - atan(x/y)^-3 + sinh(x)^y - cosh(.5E+1)*tanh(pi)' >"$corpus/expression/functions"
printf 'x^(1+1) + 2^3^2 - -x^-(2) + 1e999 + 2x' >"$corpus/expression/edges"
cp "$corpus"/expression/* "$corpus/tape_code/"
printf '(y - x^2)^2 + (1 - x^2)^2\n-4*x*(y - x^2) - 4*x*(1 - x^2); (y - x^2)*2' >"$corpus/tape_code/jn-gradient"
status=0
for target in reader expression tape_code; do
    log=build-fuzz/fuzz-$target.log
    ./build-fuzz/fuzz/${target}_fuzz -max_total_time=$(((seconds + 2) / 3)) -max_len=4200 -timeout=10 \
        -print_final_stats=1 "$corpus/$target" >"$log" 2>&1 || status=$?
    echo "$target:"
    grep -E '^#[0-9]+[[:space:]]+DONE|^stat::(number_of_executed_units|average_exec_per_sec|new_units_added)' "$log" || true
    if [ "$status" -ne 0 ]; then
        tail -n 60 "$log"
        echo "fuzzing the $target found a fault (status $status)" >&2
        exit 1
    fi
done
