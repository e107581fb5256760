#!/usr/bin/env bash
# The explorer's figures: the WebAssembly descent in node beside the native
# in-process benchmark on the default and the falling runs, then the page's
# own benchmark and the map's timing in headless chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
page=$(bash scripts/explorer.sh | tail -n 1)
bash scripts/setup.sh g++ cmake make libbenchmark-dev chromium
cmake --preset bench >/dev/null
cmake --build --preset bench -j"$(nproc 2>/dev/null || echo 2)" >/dev/null
./build-bench/bench/descent_bench --benchmark_filter='Descent/(default|falling)/ray' --benchmark_min_time=1
node bench/explorer_node.mjs build-wasm/web/explorer-module.js
node bench/explorer_page.mjs "$page"
