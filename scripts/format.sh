#!/usr/bin/env bash
# Formats the C++ sources of the repository with clang-format and the
# project's .clang-format. With --check it changes nothing and fails when any
# file would change, naming each place.
# Usage: bash scripts/format.sh [--check]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh clang-format
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' '*.h.in')
case ${1:-} in
--check) clang-format --dry-run -Werror "${files[@]}" ;;
"") clang-format -i "${files[@]}" ;;
*)
    echo "usage: bash scripts/format.sh [--check]" >&2
    exit 2
    ;;
esac
