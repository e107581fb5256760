#!/usr/bin/env bash
# Builds descent and its tests, then runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh g++ cmake make libgtest-dev libexpat1-dev
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DDESCENT_TESTS=ON >/dev/null
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)"
