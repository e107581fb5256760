#!/usr/bin/env bash
# The explorer tests of a build configured without node, or without
# emscripten: both report skipped, and under CI=true both fail. Each program
# is hidden by naming a path where it is not.
# Usage: missing_tools.sh CMAKE CTEST SOURCE_DIR WORK_DIR
set -euo pipefail
cmake=$1 ctest=$2 source=$3 work=$4
status=0
for hidden in DESCENT_NODE DESCENT_EMCMAKE; do
    build=$work/$hidden
    rm -rf "$build"
    mkdir -p "$build"
    "$cmake" -S "$source" -B "$build" "-D$hidden=$work/nowhere/$hidden" >"$build/configure.log" 2>&1 ||
        { cat "$build/configure.log"; exit 1; }
    outside=0 inside=0
    (cd "$build" && env -u CI "$ctest" -R '^Explorer\.' >outside.log 2>&1) || outside=$?
    (cd "$build" && CI=true "$ctest" -R '^Explorer\.' >inside.log 2>&1) || inside=$?
    skipped=$(grep -c '^[[:space:]]*[0-9]* - Explorer\..* (Skipped)$' "$build/outside.log" || true)
    failed=$(grep -c '^[[:space:]]*[0-9]* - Explorer\..* (Failed)$' "$build/inside.log" || true)
    if [ "$outside" -ne 0 ] || [ "$skipped" -ne 2 ]; then
        echo "FAILED: without $hidden, outside CI: ctest exit $outside, $skipped of 2 tests skipped"
        cat "$build/outside.log"
        status=1
    fi
    if [ "$inside" -eq 0 ] || [ "$failed" -ne 2 ]; then
        echo "FAILED: without $hidden, under CI=true: ctest exit $inside, $failed of 2 tests failed"
        cat "$build/inside.log"
        status=1
    fi
    [ "$status" -ne 0 ] || echo "without $hidden: skipped outside CI, failed in CI"
done
exit "$status"
