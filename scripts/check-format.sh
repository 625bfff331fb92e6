#!/bin/sh
# Fails when a C++ file of the repository differs from what clang-format makes of it with the
# committed .clang-format, and names the file; with --fix, formats those files in place instead.
# Run from anywhere; reads the files git tracks (or, outside a git checkout, every .cpp and .h but
# the build folders).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    files=$(git ls-files '*.cpp' '*.h')
else
    files=$(find . -path './build*' -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
fi
if [ "${1:-}" = "--fix" ]; then
    # shellcheck disable=SC2086
    clang-format -i $files
    echo "check-format: every file formatted"
    exit 0
fi
# shellcheck disable=SC2086
if ! clang-format --dry-run --Werror $files; then
    echo "check-format: the files above are not formatted; run sh scripts/check-format.sh --fix" >&2
    exit 1
fi
echo "check-format: every file is formatted"
