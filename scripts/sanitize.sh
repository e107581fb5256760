#!/usr/bin/env bash
# Builds the tests with clang under the address and undefined-behaviour
# sanitizers and runs them; any finding fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh clang libclang-rt-14-dev g++ cmake make libgtest-dev libexpat1-dev libmpfr-dev librsvg2-bin groff-base libpng-dev parallel
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j"$(nproc)"
ctest --preset sanitize -j"$(nproc)"
