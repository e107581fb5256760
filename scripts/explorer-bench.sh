#!/usr/bin/env bash
# The explorer's figures: the WebAssembly descent in node beside the native
# in-process benchmark on the default and the falling runs, of Jn and of Jn
# typed in; the default descent native and in node in turns on one core,
# with the ratio of each turn; then in headless
# chromium held to three cores (taskset -c 0-2) the page's reruns with their
# redraw, typed input and the 256 x 256 map, and on every core the 512 x 512
# map.
set -euo pipefail
cd "$(dirname "$0")/.."
page=$(bash scripts/explorer.sh | tail -n 1)
bash scripts/setup.sh g++ cmake make libbenchmark-dev chromium util-linux
cmake --preset bench >/dev/null
cmake --build --preset bench -j"$(nproc 2>/dev/null || echo 2)" >/dev/null
./build-bench/bench/descent_bench --benchmark_filter='Descent/(default|falling)/(ray|typed)$' --benchmark_min_time=1
node bench/explorer_node.mjs build-wasm/web/explorer-module.js
# A shared machine's speed drifts between runs by more than the ratio
# itself: each turn times native and node within the same second or two,
# and the ratios of the turns are what compares them.
core=$(($(nproc) - 1))
turns=$(for turn in 1 2 3 4 5 6 7; do
    native=$(taskset -c "$core" ./build-bench/bench/descent_bench --benchmark_filter='Descent/default/ray$' \
        --benchmark_min_time=0.5 2>/dev/null | awk '$1 == "Descent/default/ray" { print $2 }')
    wasm=$(taskset -c "$core" node bench/explorer_node.mjs build-wasm/web/explorer-module.js default 0.5 |
        awk '{ print $(NF - 4) }')
    echo "$native $wasm"
done)
echo "the default descent on core $core, native and node in turns (us):"
echo "$turns" | awk '{ printf "  native %s, node %s: node/native %.2f\n", $1, $2, $2 / $1 }'
echo "$turns" | awk '{ print $2 / $1 }' | sort -n | awk '{ r[NR] = $1 } END { printf "  node/native: median of the turns %.2f\n", r[int((NR + 1) / 2)] }'
echo "$turns" | awk 'NR == 1 || $1 < n { n = $1 } NR == 1 || $2 < w { w = $2 } END { printf "  node/native: fastest against fastest %.2f\n", w / n }'
if [ "$(nproc)" -ge 3 ]; then
    echo "chromium on cores 0-2:"
    taskset -c 0-2 node bench/explorer_page.mjs "$page" 256
else
    echo "chromium on the $(nproc) cores there are:"
    node bench/explorer_page.mjs "$page" 256
fi
echo "chromium on all $(nproc) cores:"
node bench/explorer_page.mjs "$page" 512 | grep 'map 512'
