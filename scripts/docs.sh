#!/usr/bin/env bash
# Regenerates the picture and the trace example of the README from the
# default run: docs/default-path.svg, its PNG for the README, and
# docs/default-path.csv.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh g++ cmake make librsvg2-bin
cmake --preset run >/dev/null
cmake --build --preset run -j"$(nproc)" --target descent-plot >/dev/null
./build-run/descent-plot --svg docs/default-path.svg --csv docs/default-path.csv
rsvg-convert docs/default-path.svg -o docs/default-path.png
