#!/usr/bin/env bash
# Builds descent, descent-plot and descent-map in build-run/ and starts
# descent; its dialogue reads from this terminal. The build is silent unless
# it fails, so on a warm start the first thing on the screen is the dialogue.
# Arguments go to descent: bash scripts/run.sh --help
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh g++ cmake make
# descent-map needs libpng. Where it is missing and cannot be installed here,
# the other two programs build alone, and the start stays quiet.
bash scripts/setup.sh libpng-dev >/dev/null 2>&1 || true
log=build-run/build.log
if [ ! -f build-run/CMakeCache.txt ]; then
    mkdir -p build-run
    cmake --preset run >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
fi
cmake --build --preset run -j"$(nproc 2>/dev/null || echo 2)" >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
exec ./build-run/descent "$@"
