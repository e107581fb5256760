#!/usr/bin/env bash
# Builds descent and its tests in build/, then runs every test through CTest.
# The tests need GoogleTest, expat, MPFR, rsvg-convert and GNU parallel, and
# groff for the manual pages; descent-map and its tests need libpng. Its first
# line names every package it installs; the installs and the build are silent
# unless they fail, and then their log is shown.
set -euo pipefail
cd "$(dirname "$0")/.."
needs=(g++ cmake make libgtest-dev libexpat1-dev libmpfr-dev librsvg2-bin groff-base libpng-dev parallel)
mapfile -t absent < <(bash scripts/setup.sh --missing "${needs[@]}")
if ((${#absent[@]})); then
    echo "test.sh: installing ${absent[*]}, then building the programs and the tests" >&2
    bash scripts/setup.sh --quiet "${absent[@]}"
fi
jobs=$(nproc 2>/dev/null || echo 2)
log=build/build.log
mkdir -p build
{ cmake --preset default && cmake --build --preset default -j"$jobs"; } >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
# Without the test libraries the programs build alone: say which are missing.
if grep -q 'Tests skipped' "$log"; then
    sed -n 's/^-- \(Tests skipped: .*\)/test.sh: \1/p' "$log" >&2
    exit 1
fi
ctest --preset default -j"$jobs"
