#!/usr/bin/env bash
# Regenerates the pictures and the trace example of the README: from the
# default run docs/default-path.svg, its PNG and docs/default-path.csv, and
# from the default map docs/default-map.png and its figure,
# docs/default-map.svg drawn as docs/default-map-figure.png; from Rosenbrock's
# valley docs/rosenbrock-path.svg and its PNG, and from the default map of
# himmelblau docs/himmelblau-map.png and its figure, drawn as
# docs/himmelblau-map-figure.png.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh g++ cmake make librsvg2-bin libpng-dev
cmake --preset run >/dev/null
cmake --build --preset run -j"$(nproc)" --target descent-plot descent-map >/dev/null
./build-run/descent-plot --svg docs/default-path.svg --csv docs/default-path.csv
rsvg-convert docs/default-path.svg -o docs/default-path.png
./build-run/descent-map --quiet --png docs/default-map.png --svg docs/default-map.svg
rsvg-convert docs/default-map.svg -o docs/default-map-figure.png
./build-run/descent-plot --function rosenbrock --u0 -1.5,2 --svg docs/rosenbrock-path.svg
rsvg-convert docs/rosenbrock-path.svg -o docs/rosenbrock-path.png
./build-run/descent-map --quiet --function himmelblau --png docs/himmelblau-map.png --svg docs/himmelblau-map.svg
rsvg-convert docs/himmelblau-map.svg -o docs/himmelblau-map-figure.png
