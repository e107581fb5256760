#!/usr/bin/env bash
# Measures the fast method against the plain one: the search benchmarks, then
# the CPU time of three whole runs of the program, the built program against
# a plain build of it, alternating, with the ratio fast/plain of each pair.
# Usage: bash scripts/bench.sh [pairs per workload, default 5]
set -euo pipefail
cd "$(dirname "$0")/.."
pairs=${1:-5}
bash scripts/setup.sh g++ cmake make libbenchmark-dev
cmake --preset bench >/dev/null
cmake --build --preset bench -j"$(nproc)" >/dev/null
cmake --preset plain >/dev/null
cmake --build --preset plain -j"$(nproc)" >/dev/null

./build-bench/bench/descent_bench --benchmark_min_time=0.5

# CPU seconds (user + system) of $3 runs of program $1 on standard input $2.
cpu() {
    local TIMEFORMAT='%3U %3S' t
    t=$({ time for ((r = 0; r < $3; r++)); do "$1" <"$2" >/dev/null; done; } 2>&1)
    awk -v t="$t" 'BEGIN { split(t, p, " "); printf "%.3f", p[1] + p[2] }'
}

inputs=$(mktemp -d)
trap 'rm -rf "$inputs"' EXIT
printf '1e-6\n0.00001\n1000\n0.000001\n0\n' >"$inputs/falling"
printf '1e-6\n0.00001\n1000\n0\n0\n' >"$inputs/level"
: >"$inputs/default"

echo
echo "whole runs, CPU seconds, $pairs pairs each (fast/plain: min median max)"
echo "(the default workload is timed as 200 runs in a row: one run takes about a millisecond)"
for w in falling level default; do
    runs=1
    if [ "$w" = default ]; then runs=200; fi
    ratios=()
    fast_times=()
    plain_times=()
    for ((i = 0; i < pairs; i++)); do
        p=$(cpu ./build-plain/descent "$inputs/$w" "$runs")
        f=$(cpu ./build-bench/descent "$inputs/$w" "$runs")
        plain_times+=("$p")
        fast_times+=("$f")
        ratios+=("$(awk -v f="$f" -v p="$p" 'BEGIN { if (p > 0) printf "%.4f", f / p; else print "nan" }')")
    done
    stats() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { printf "%s %s %s", v[1], v[int((NR + 1) / 2)], v[NR] }'; }
    printf '%-8s plain %-20s fast %-20s ratio %s\n' "$w" "$(stats "${plain_times[@]}")" \
        "$(stats "${fast_times[@]}")" "$(stats "${ratios[@]}")"
done
