#!/usr/bin/env bash
# Builds the library with every certified stretch checked (each of its points
# evaluated, and the run aborted where one rises or is not finite), then runs
# random scans and descents along the ray against the plain line, of Jn and
# of random typed functions, and the tests of the rays and of the
# certificates in that build.
# Usage: bash scripts/verify.sh [scans, default 20000] [runs, default 60] [seed, default 1]
#                               [typed scans, default 20000] [typed runs, default 20]
# Whole runs are the costly part: a few of them certify stretches of millions
# of points, each evaluated here; with seed 1, 60 runs take about 40 s, and
# a typed run, evaluated by the tape, costs ten times a run of Jn.
set -euo pipefail
cd "$(dirname "$0")/.."
scans=${1:-20000}
runs=${2:-60}
seed=${3:-1}
typed_scans=${4:-20000}
typed_runs=${5:-20}
jobs=$(nproc 2>/dev/null || echo 2)
bash scripts/setup.sh g++ cmake make libgtest-dev libexpat1-dev libmpfr-dev librsvg2-bin parallel
cmake --preset verify >/dev/null
cmake --build --preset verify -j"$jobs" >/dev/null
./build-verify/tests/identity_check --scans "$scans" --runs "$runs" --typed-scans "$typed_scans" \
    --typed-runs "$typed_runs" --seed "$seed" --threads "$jobs"
./build-verify/tests/descent_tests --gtest_brief=1 \
    --gtest_filter='RayAgainstPlainLine.*:NoRise.*:Chain.*:CertificatesHold.*:ScanAhead.*:ScanEnds.*:CannotFault.*:TypedNoRise.*:TypedChain.*:TypedRayAgainstTypedPlainLine.*:TypedJn.*'
