#!/usr/bin/env bash
# Fails unless the last CTest run in build/ ran both explorer tests to the
# end: each passed, and its output closes with "N passed, 0 failed" for an N
# above 0. A test that was skipped, or that stood in for one that could not
# run, says so instead, and fails this.
# Usage: bash scripts/explorer-ran.sh [CTEST_LOG]
set -euo pipefail
cd "$(dirname "$0")/.."
log=${1:-build/Testing/Temporary/LastTest.log}
[ -f "$log" ] || { echo "explorer-ran.sh: no CTest log $log" >&2; exit 1; }
status=0
for test in Explorer.ModuleAgreesWithTheNativeBuild Explorer.PageInChromium; do
    # The test's record in the log, from its command to its end.
    record=$(awk -v name="$test" '/^[0-9]+\/[0-9]+ Test: / {on = substr($0, index($0, " Test: ") + 7) == name}
        on {print} on && index($0, "\"" name "\" end time") == 1 {on = 0}' "$log")
    output=$(sed -n '/^Output:$/,/^<end of output>$/p' <<<"$record")
    if [ -z "$record" ]; then
        echo "explorer-ran.sh: $test is not in $log" >&2
        status=1
    elif ! grep -qx 'Test Passed\.' <<<"$record" || ! grep -Eqx '[1-9][0-9]* passed, 0 failed' <<<"$output"; then
        echo "explorer-ran.sh: $test did not run to the end; its output closed with:" >&2
        grep -v '^<end of output>$' <<<"$output" | tail -n 3 >&2
        status=1
    else
        echo "explorer-ran.sh: $test ran: $(grep -Ex '[1-9][0-9]* passed, 0 failed' <<<"$output")"
    fi
done
exit "$status"
