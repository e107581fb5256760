#!/usr/bin/env bash
# Builds descent, descent-plot and descent-map in build-run/ and starts
# descent; its dialogue reads from this terminal. The first start on a
# terminal says in one line what it installs and that it builds once; the
# installs and the build are silent unless they fail, so on a warm start the
# first thing on the screen is the dialogue.
# Arguments go to descent: bash scripts/run.sh --help
set -euo pipefail
cd "$(dirname "$0")/.."
# descent-map needs libpng. Where it is missing and cannot be installed here,
# the other two programs build alone and one line says what descent-map needs.
mapfile -t absent < <(bash scripts/setup.sh --missing g++ cmake make libpng-dev)
needed=() png=yes
for need in "${absent[@]}"; do
    if [ "$need" = libpng-dev ]; then png=missing; else needed+=("$need"); fi
done
quiet=()
if [ -t 2 ] && { ((${#absent[@]})) || [ ! -x build-run/descent ]; }; then
    say="run.sh: "
    ((${#absent[@]} == 0)) || say+="installing ${absent[*]}, then "
    echo "${say}building once (about half a minute)" >&2
    quiet=(--quiet)
fi
((${#needed[@]} == 0)) || bash scripts/setup.sh "${quiet[@]}" "${needed[@]}"
if [ "$png" = missing ] && ! bash scripts/setup.sh --quiet libpng-dev >/dev/null 2>&1; then
    png=no
    echo "run.sh: descent-map is not built: it needs libpng and its headers" \
        "(on Debian and Ubuntu: apt-get install libpng-dev)" >&2
fi
log=build-run/build.log
mkdir -p build-run
# Configured on the first start, and again once libpng is there and
# descent-map is not yet built.
if [ ! -f build-run/CMakeCache.txt ] || { [ "$png" != no ] && [ ! -x build-run/descent-map ]; }; then
    cmake --preset run >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
fi
cmake --build --preset run -j"$(nproc 2>/dev/null || echo 2)" >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
exec ./build-run/descent "$@"
