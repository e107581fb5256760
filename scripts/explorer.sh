#!/usr/bin/env bash
# Builds the explorer page, the method live in a web page, in
# build-wasm/explorer/ with Debian's emscripten, installing what it needs, and
# prints the path of the page's index.html as its last line. The page opens
# from that file, with no server, and from any static web host.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh cmake make emscripten node-acorn
# emscripten's tools load node's acorn from Debian's module folder, which a
# node of another origin does not search by itself.
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { emcmake cmake -S . -B build-wasm -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DDESCENT_STATIC=OFF &&
    cmake --build build-wasm --target explorer -j"$(nproc 2>/dev/null || echo 2)"; } >"$log" 2>&1; then
    cat "$log" >&2
    echo "explorer: the page could not be built" >&2
    exit 1
fi
echo "$PWD/build-wasm/explorer/index.html"
