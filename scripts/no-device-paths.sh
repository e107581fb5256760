#!/usr/bin/env bash
# Fails when a test or a script names a path under /dev other than as the
# target of a shell redirection (>/dev/null, 2>/dev/null, </dev/null,
# >/dev/full): a path given to a tool could replace the machine's device
# with a file if the tool's writer went wrong, as root. A test writes to a
# special file only through a copy made with mknod in a directory of its
# own, or through /proc/self/fd. Every line that names one is listed.
set -euo pipefail
cd "$(dirname "$0")/.."
self=scripts/no-device-paths.sh
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- tests scripts .ci | grep -vx "$self")
# A line that still names /dev/ with its redirections taken out names a path.
found=$(awk '/\/dev\// {
    rest = $0
    gsub(/([0-9]|&)?(>>|>|<)[ \t]*\/dev\/[A-Za-z0-9_]+/, "", rest)
    if (rest ~ /\/dev\//) print FILENAME ":" FNR ": " $0
}' "${files[@]}")
if [ -n "$found" ]; then
    echo "no-device-paths.sh: these lines name a path under /dev that is no redirection;" >&2
    echo "use a copy made with mknod in a temporary directory, or /proc/self/fd/N:" >&2
    echo "$found" >&2
    exit 1
fi
echo "no-device-paths.sh: no test or script names a path under /dev but as a redirection"
