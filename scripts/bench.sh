#!/usr/bin/env bash
# Measures the program against two baselines, side by side in one run:
#   transcription  the method written out plainly in one file, built with -O2
#                  (bench/transcription.cpp): no skipping, no blocks, no guards;
#   plain build    this program with the plain line, which evaluates the
#                  gradient at every step length, in the same translation unit
#                  as the searches, so the compiler inlines and hoists it.
# First the in-process benchmarks of the searches and of whole descents, then
# the CPU time of whole runs as the kernel accounts it, alternating the
# program with each baseline, with the ratio program/baseline of each pair.
# Then the typed workloads of bench/typed_workloads.txt, descent --function
# against the transcription with that function and its derived gradient
# compiled in as C, the same way; a workload whose name ends in "-far" is
# timed alone.
# Usage: bash scripts/bench.sh [pairs per workload, default 5]
set -euo pipefail
cd "$(dirname "$0")/.."
pairs=${1:-5}
jobs=$(nproc 2>/dev/null || echo 2)
bash scripts/setup.sh g++ cmake make libbenchmark-dev libpng-dev
cmake --preset bench >/dev/null
cmake --build --preset bench -j"$jobs" >/dev/null
cmake --preset plain >/dev/null
cmake --build --preset plain -j"$jobs" >/dev/null

program=./build-bench/descent
transcription=./build-bench/bench/transcription
plain=./build-plain/descent
cputime=./build-bench/bench/cputime

has() { grep -qw "$1" /proc/cpuinfo 2>/dev/null && echo yes || echo no; }
echo "CPU: $(grep -m1 'model name' /proc/cpuinfo 2>/dev/null | cut -d: -f2- | sed 's/^ //'); AVX2: $(has avx2); AVX-512: $(has avx512f)"
./build-bench/bench/descent_bench --benchmark_min_time=0.3

inputs=$(mktemp -d)
trap 'rm -rf "$inputs"' EXIT
# name, input, runs in a row
workloads=(
    "falling|1e-6\n0.00001\n1000\n0.000001\n0\n|1"
    "saddle|1e-6\n0.00001\n1000\n0.00000001\n0\n|1"
    "fine|1e-6\n0.000001\n100\n0.5\n0.3\n|1"
    "level|1e-6\n0.00001\n1000\n0\n0\n|1"
    "default|\n|200"
)
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.4f", a / b; else print "nan" }'; }
stats() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { printf "%s %s %s", v[1], v[int((NR + 1) / 2)], v[NR] }'; }

echo
echo "whole runs, CPU seconds (user + system) of the runs, $pairs pairs each; min median max"
for w in "${workloads[@]}"; do
    IFS='|' read -r name input runs <<<"$w"
    printf "$input" >"$inputs/$name"
    # The three must print the same result.
    if ! cmp -s <("$program" <"$inputs/$name") <("$transcription" <"$inputs/$name") ||
        ! cmp -s <("$program" <"$inputs/$name") <("$plain" <"$inputs/$name"); then
        echo "$name: the program and a baseline print different results" >&2
        exit 1
    fi
    to_t=() to_p=() t_times=() p_times=() o_times=()
    for ((i = 0; i < pairs; i++)); do
        t=$("$cputime" "$runs" "$inputs/$name" "$transcription")
        o=$("$cputime" "$runs" "$inputs/$name" "$program")
        p=$("$cputime" "$runs" "$inputs/$name" "$plain")
        o2=$("$cputime" "$runs" "$inputs/$name" "$program")
        t_times+=("$t") p_times+=("$p") o_times+=("$o" "$o2")
        to_t+=("$(ratio "$o" "$t")") to_p+=("$(ratio "$o2" "$p")")
    done
    echo "$name ($runs run(s) in a row):"
    echo "  program        $(stats "${o_times[@]}")"
    echo "  transcription  $(stats "${t_times[@]}")   program/transcription $(stats "${to_t[@]}")"
    echo "  plain build    $(stats "${p_times[@]}")   program/plain build   $(stats "${to_p[@]}")"
done

echo
echo "typed functions, whole runs against the transcription with the function compiled in, CPU seconds, $pairs pairs each; min median max"
while IFS='|' read -r name e h uoo x y f; do
    [[ -z $name || $name == \#* ]] && continue
    printf '%s\n%s\n%s\n%s\n%s\n' "$e" "$h" "$uoo" "$x" "$y" >"$inputs/typed-$name"
    if [[ $name == *-far ]]; then
        o_times=()
        for ((i = 0; i < pairs; i++)); do
            o_times+=("$("$cputime" 1 "$inputs/typed-$name" "$program" --function "$f")")
        done
        echo "$name ($f; e=$e h=$h Uoo=$uoo u0=($x, $y)), the program alone:"
        echo "  program        $(stats "${o_times[@]}")   result: $("$program" --function "$f" <"$inputs/typed-$name" | tail -n 1)"
        continue
    fi
    typed_transcription=./build-bench/bench/transcription_$name
    if ! cmp -s <("$program" --function "$f" <"$inputs/typed-$name") <("$typed_transcription" <"$inputs/typed-$name"); then
        echo "$name: the program and its transcription print different results" >&2
        exit 1
    fi
    to_t=() t_times=() o_times=()
    for ((i = 0; i < pairs; i++)); do
        t=$("$cputime" 1 "$inputs/typed-$name" "$typed_transcription")
        o=$("$cputime" 1 "$inputs/typed-$name" "$program" --function "$f")
        t_times+=("$t") o_times+=("$o") to_t+=("$(ratio "$o" "$t")")
    done
    echo "$name ($f; e=$e h=$h Uoo=$uoo u0=($x, $y)):"
    echo "  program        $(stats "${o_times[@]}")"
    echo "  transcription  $(stats "${t_times[@]}")   program/transcription $(stats "${to_t[@]}")"
done <bench/typed_workloads.txt
