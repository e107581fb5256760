#!/usr/bin/env bash
# Shows that the program gives the results of the plain method bit for bit:
# random scans and random whole descents along the ray against the plain line
# in one process, then random dialogues through the program and through a
# build of it with the plain method, compared byte for byte.
# Usage: bash scripts/identity.sh [scans, default 1000000] [runs, default 4000] [dialogues, default 2000] [seed, default 1]
set -euo pipefail
cd "$(dirname "$0")/.."
scans=${1:-1000000}
runs=${2:-4000}
dialogues=${3:-2000}
seed=${4:-1}
jobs=$(nproc 2>/dev/null || echo 2)
bash scripts/setup.sh g++ cmake make libgtest-dev libexpat1-dev libmpfr-dev librsvg2-bin parallel
cmake --preset default >/dev/null
cmake --build --preset default -j"$jobs" --target identity_check descent >/dev/null
cmake --preset plain >/dev/null
cmake --build --preset plain -j"$jobs" >/dev/null

echo "in one process, along the ray against the plain line:"
./build/tests/identity_check --scans "$scans" --runs "$runs" --seed "$seed" --threads "$jobs"

# Random dialogues with parameters the plain build finishes quickly: at most
# about 10^6 scan points per descent step.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
RANDOM=$seed
for ((i = 0; i < dialogues; i++)); do
    e="1e-$((RANDOM % 12 + 1))"
    h="$((RANDOM % 9 + 1))e-$((RANDOM % 4 + 2))"
    uoo="$((RANDOM % 99 + 1))e$((RANDOM % 3 - 1))"
    x="$(((RANDOM % 800) - 400))e-2"
    y="$(((RANDOM % 800) - 400))e-2"
    printf '%s\n%s\n%s\n%s\n%s\n' "$e" "$h" "$uoo" "$x" "$y" >"$work/$i.in"
done
compare() {
    local i=$1 work=$2
    ./build/descent <"$work/$i.in" >"$work/$i.fast" 2>&1 && echo "status 0" >>"$work/$i.fast" || echo "status $?" >>"$work/$i.fast"
    ./build-plain/descent <"$work/$i.in" >"$work/$i.plain" 2>&1 && echo "status 0" >>"$work/$i.plain" || echo "status $?" >>"$work/$i.plain"
    local budget="descent: stopped after 4294967296 evaluations"
    if cmp -s "$work/$i.fast" "$work/$i.plain"; then
        rm -f "$work/$i.fast" "$work/$i.plain"
    elif grep -q "^$budget" "$work/$i.plain" && { grep -q "^$budget" "$work/$i.fast" || ! grep -q "^descent: stopped" "$work/$i.fast"; }; then
        # The plain build spent its whole budget. The program charges a
        # search no more than the plain method's count, and less where it
        # passed over points, so it stops later or not at all: neither has
        # a result of the plain build to compare with.
        echo "stopped by the plain build's budget: $(tr '\n' ' ' <"$work/$i.in")" >>"$work/budget"
    else
        echo "dialogue difference on input: $(tr '\n' ' ' <"$work/$i.in")"
    fi
}
export -f compare
seq 0 $((dialogues - 1)) | xargs -P "$jobs" -I{} bash -c 'compare {} "$0"' "$work" >"$work/differences"
different=$(grep -c . "$work/differences" || true)
budget=$(cat "$work/budget" 2>/dev/null | grep -c . || true)
cat "$work/differences"
echo "$dialogues random dialogues through the program and its plain build, seed $seed: $different differences" \
    "($budget stopped by the plain build's budget, not compared)"
[ "$different" -eq 0 ]
