#!/usr/bin/env bash
# Shows that the program gives the results of the plain method bit for bit:
# random scans and random whole descents along the ray against the plain line
# in one process, of Jn and of random typed functions, then random dialogues
# through the program and through a build of it with the plain method,
# compared byte for byte, of Jn and of typed functions with random
# coefficients.
# Usage: bash scripts/identity.sh [scans, default 1000000] [runs, default 4000] [dialogues, default 2000]
#                                 [seed, default 1] [typed scans, default 100000] [typed runs, default 2000]
#                                 [typed dialogues, default 500]
set -euo pipefail
cd "$(dirname "$0")/.."
scans=${1:-1000000}
runs=${2:-4000}
dialogues=${3:-2000}
seed=${4:-1}
typed_scans=${5:-100000}
typed_runs=${6:-2000}
typed_dialogues=${7:-500}
jobs=$(nproc 2>/dev/null || echo 2)
bash scripts/setup.sh g++ cmake make libgtest-dev libexpat1-dev libmpfr-dev librsvg2-bin parallel
cmake --preset default >/dev/null
cmake --build --preset default -j"$jobs" --target identity_check descent >/dev/null
cmake --preset plain >/dev/null
cmake --build --preset plain -j"$jobs" >/dev/null

echo "in one process, along the ray against the plain line:"
./build/tests/identity_check --scans "$scans" --runs "$runs" --typed-scans "$typed_scans" --typed-runs "$typed_runs" \
    --seed "$seed" --threads "$jobs"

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
# Typed functions, from templates with random coefficients: polynomials, the
# library's functions, and one that faults where x falls below 0; the plain
# build evaluates the gradient and the function's tape at every point, so at
# most about 10^4 scan points a step.
for ((j = 0; j < typed_dialogues; j++)); do
    i=$((dialogues + j))
    a="$((RANDOM % 30 + 1)).$((RANDOM % 10))"
    b="$((RANDOM % 9 + 1))$((RANDOM % 10))"
    c="0.$((RANDOM % 90 + 10))"
    case $((RANDOM % 8)) in
    0) f="($a - x)^2 + $b*(y - x^2)^2" ;;
    1) f="(x^2 + y - $a)^2 + (x + y^2 - $b)^2" ;;
    2) f="exp($c*x^2) + log(1 + y^2) - cos(x*y)" ;;
    3) f="sqrt($a + x^2) + abs(y - $c)^1.5" ;;
    4) f="cosh($c*x) + tanh(y)^2 + (x - y)^2" ;;
    5) f="atan(x - $c)^2 + sin(y)^2 + $c*y^2" ;;
    6) f="log(x) + (y - $a)^2" ;;
    *) f="x^2 + $b*y^2 - $c*x*y" ;;
    esac
    printf '%s\n' "$f" >"$work/$i.function"
    e="1e-$((RANDOM % 8 + 3))"
    h="$((RANDOM % 9 + 1))e-$((RANDOM % 2 + 3))"
    uoo="$((RANDOM % 9 + 1))e$((RANDOM % 2 - 1))"
    x="$(((RANDOM % 600) - 300))e-2"
    y="$(((RANDOM % 600) - 300))e-2"
    printf '%s\n%s\n%s\n%s\n%s\n' "$e" "$h" "$uoo" "$x" "$y" >"$work/$i.in"
done
compare() {
    local i=$1 work=$2 options=()
    [ -e "$work/$i.function" ] && options=(--function "$(cat "$work/$i.function")")
    ./build/descent "${options[@]}" <"$work/$i.in" >"$work/$i.fast" 2>&1 && echo "status 0" >>"$work/$i.fast" || echo "status $?" >>"$work/$i.fast"
    ./build-plain/descent "${options[@]}" <"$work/$i.in" >"$work/$i.plain" 2>&1 && echo "status 0" >>"$work/$i.plain" || echo "status $?" >>"$work/$i.plain"
    local budget="descent: stopped after 4294967296 evaluations"
    if cmp -s "$work/$i.fast" "$work/$i.plain"; then
        rm -f "$work/$i.fast" "$work/$i.plain"
    elif grep -q "^$budget" "$work/$i.plain" &&
        { grep -qE "^descent: stopped after [0-9]+ evaluations of the line function" "$work/$i.fast" ||
            ! grep -q "^descent: stopped" "$work/$i.fast"; }; then
        # The plain build spent its whole budget. The program charges a
        # search no more than the plain method's count, and less where it
        # passed over points, so it stops later or not at all: neither has
        # a result of the plain build to compare with. Where it stops at
        # the budget, its charge may end short of 2^32: the evaluations it
        # was refused, a block or a stretch of them at once, are not charged.
        echo "stopped by the plain build's budget: $(tr '\n' ' ' <"$work/$i.in")" >>"$work/budget"
    else
        echo "dialogue difference on input: ${options[*]} $(tr '\n' ' ' <"$work/$i.in")"
    fi
}
export -f compare
seq 0 $((dialogues + typed_dialogues - 1)) | xargs -P "$jobs" -I{} bash -c 'compare {} "$0"' "$work" >"$work/differences"
different=$(grep -c . "$work/differences" || true)
budget=$(cat "$work/budget" 2>/dev/null | grep -c . || true)
cat "$work/differences"
echo "$dialogues random dialogues of Jn and $typed_dialogues of typed functions through the program and its plain" \
    "build, seed $seed: $different differences" \
    "($budget stopped by the plain build's budget, not compared)"
[ "$different" -eq 0 ]
