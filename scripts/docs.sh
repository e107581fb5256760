#!/usr/bin/env bash
# Regenerates the pictures and the trace example of the README: from the
# default run docs/default-path.svg, its PNG and docs/default-path.csv, and
# the default map docs/default-map.png.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh g++ cmake make librsvg2-bin libpng-dev
cmake --preset run >/dev/null
cmake --build --preset run -j"$(nproc)" --target descent-plot descent-map >/dev/null
./build-run/descent-plot --svg docs/default-path.svg --csv docs/default-path.csv
rsvg-convert docs/default-path.svg -o docs/default-path.png
./build-run/descent-map --quiet --png docs/default-map.png
