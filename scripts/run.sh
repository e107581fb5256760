#!/usr/bin/env bash
# Builds descent (and descent-plot) and starts descent; its dialogue reads from this terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh g++ cmake make >&2
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DDESCENT_TESTS=OFF >&2
cmake --build build -j"$(nproc)" --target descent descent-plot >&2
exec ./build/descent
