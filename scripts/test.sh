#!/usr/bin/env bash
# Builds descent and its tests in build/, then runs every test through CTest.
# The tests need GoogleTest, expat, rsvg-convert and GNU parallel, and groff
# for the manual pages; descent-map and its tests need libpng.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh g++ cmake make libgtest-dev libexpat1-dev libmpfr-dev librsvg2-bin groff-base libpng-dev parallel
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset default >/dev/null
cmake --build --preset default -j"$jobs"
ctest --preset default -j"$jobs"
