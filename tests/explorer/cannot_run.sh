#!/bin/sh
# Stands for an explorer test whose tools are missing: says why in one line
# and reports the test skipped (exit status 77), except in CI (CI=true),
# where the test fails. The arguments after the reason are the test's own.
if [ "$CI" = true ]; then
    echo "FAILED: $1 (CI must run this test)"
    exit 1
fi
echo "skipped: $1"
exit 77
