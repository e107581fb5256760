#!/usr/bin/env bash
# Measures descent-map on the default map (512 by 512 starts): the wall time
# on one thread and on every core, the parallel efficiency, and the descents
# per second per core against the library's descent in a loop (map_loop), on
# one core and on every core (one loop per core, each on a share of the rows).
# Then the sizes of the PNG and the CSV, and the share of each ending.
# Each time is the best of the runs, which alternate. With
# DESCENT_MAP_BASELINE naming another build of descent-map, that build draws
# the same map on one thread in every run too, and the ratio of the two times
# is printed.
# Usage: [DESCENT_MAP_BASELINE=PROGRAM] bash scripts/map-bench.sh [runs, default 3]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
bash scripts/setup.sh g++ cmake make libpng-dev
cmake --preset run >/dev/null
cmake --build --preset run -j"$(nproc)" --target descent-map map_loop >/dev/null
map=./build-run/descent-map
loop=./build-run/map_loop
cores=$(nproc)
cells=$((512 * 512))
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Wall seconds of a command, its output dropped.
wall() {
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }'
}
best() { printf '%s\n' "$@" | sort -g | head -n 1; }
loops() {
    local k
    for ((k = 0; k < cores; k++)); do
        "$loop" 512 512 "$k" "$cores" &
    done
    wait
}

# Thread counts: 1, 2, 4, ... and every core.
counts=()
for ((t = 1; t < cores; t *= 2)); do
    counts+=("$t")
done
counts+=("$cores")
declare -A times
baseline=${DESCENT_MAP_BASELINE:-}
csv=() loop_one=() loop_all=() base_one=()
for ((r = 0; r < runs; r++)); do
    for t in "${counts[@]}"; do
        times[$t]+=" $(wall "$map" --quiet --threads "$t" --png "$out/map.png")"
    done
    if [ -n "$baseline" ]; then
        base_one+=("$(wall "$baseline" --quiet --threads 1 --png "$out/baseline.png")")
    fi
    csv+=("$(wall "$map" --quiet --png "$out/map.png" --csv "$out/map.csv")")
    loop_one+=("$(wall "$loop")")
    loop_all+=("$(wall loops)")
done
# shellcheck disable=SC2086  # the times of a count are words
t1=$(best ${times[1]})
# shellcheck disable=SC2086
tn=$(best ${times[$cores]})
tc=$(best "${csv[@]}")
l1=$(best "${loop_one[@]}")
ln=$(best "${loop_all[@]}")

echo "default map, 512 by 512 starts, $cores cores, best of $runs runs"
echo "descent-map --png:"
for t in "${counts[@]}"; do
    # shellcheck disable=SC2086
    awk -v t="$t" -v w="$(best ${times[$t]})" -v t1="$t1" -v c="$cells" 'BEGIN {
        printf "  %2d threads %8.3f s %9.0f descents/s %7.0f per core, efficiency %.2f\n", t, w, c / w, c / w / t, t1 / (t * w)
    }'
done
awk -v t1="$t1" -v tn="$tn" -v tc="$tc" -v l1="$l1" -v ln="$ln" -v n="$cores" -v c="$cells" 'BEGIN {
    printf "descent-map --png --csv, %d threads: %.3f s\n", n, tc
    printf "library loop, 1 core:   %8.3f s %9.0f descents/s\n", l1, c / l1
    printf "library loop, %2d cores: %8.3f s %9.0f descents/s %7.0f per core\n", n, ln, c / ln, c / ln / n
    printf "parallel efficiency, %d threads against 1: %.2f\n", n, t1 / (n * tn)
    printf "descents/s per core, map against loop: %.2f on 1 core, %.2f on %d cores\n", l1 / t1, ln / tn, n
}'
if [ -n "$baseline" ]; then
    awk -v t1="$t1" -v b="$(best "${base_one[@]}")" 'BEGIN {
        printf "baseline, 1 thread: %.3f s; this build against it: %.3f\n", b, t1 / b
    }'
fi
echo "files: map.png $(stat -c %s "$out/map.png") bytes, map.csv $(stat -c %s "$out/map.csv") bytes"
# Where the descents went, as the picture's hues count them.
awk -F, '
    /^#/ || /^row,/ { next }
    {
        d = "elsewhere"
        if ($9 == "left_area") d = "left the area"
        else if ($9 == "stopped") d = "stopped (" $10 ")"
        else if ($9 == "fault") d = "fault (" $10 ")"
        else if (($5 + 1) ^ 2 + ($6 - 1) ^ 2 < 0.01) d = "(-1, 1)"
        else if (($5 - 1) ^ 2 + ($6 - 1) ^ 2 < 0.01) d = "(1, 1)"
        count[d]++
        if ($9 == "cycle") cycles++
        total++
    }
    END {
        for (d in count) printf "  %-18s %7d cells %6.2f%%\n", d, count[d], 100 * count[d] / total
        printf "  of which cycles   %7d cells %6.2f%%\n", cycles, 100 * cycles / total
    }' "$out/map.csv" | sort
