#!/usr/bin/env bash
# The explorer's figures: the WebAssembly descent in node beside the native
# in-process benchmark on the default and the falling runs, then in headless
# chromium held to three cores (taskset -c 0-2) the page's reruns with their
# redraw, typed input and the 256 x 256 map, and on every core the 512 x 512
# map.
set -euo pipefail
cd "$(dirname "$0")/.."
page=$(bash scripts/explorer.sh | tail -n 1)
bash scripts/setup.sh g++ cmake make libbenchmark-dev chromium util-linux
cmake --preset bench >/dev/null
cmake --build --preset bench -j"$(nproc 2>/dev/null || echo 2)" >/dev/null
./build-bench/bench/descent_bench --benchmark_filter='Descent/(default|falling)/ray' --benchmark_min_time=1
node bench/explorer_node.mjs build-wasm/web/explorer-module.js
if [ "$(nproc)" -ge 3 ]; then
    echo "chromium on cores 0-2:"
    taskset -c 0-2 node bench/explorer_page.mjs "$page" 256
else
    echo "chromium on the $(nproc) cores there are:"
    node bench/explorer_page.mjs "$page" 256
fi
echo "chromium on all $(nproc) cores:"
node bench/explorer_page.mjs "$page" 512 | grep 'map 512'
