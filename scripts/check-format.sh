#!/usr/bin/env bash
# Fails when a C++ file of the project differs from what clang-format (the root .clang-format) makes of it.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null 2>&1; then
    echo "clang-format is not installed (scripts/install-deps.sh installs it)" >&2
    exit 1
fi
status=0
while IFS= read -r -d '' file; do
    if ! clang-format --dry-run --Werror "$file" >/dev/null 2>&1; then
        echo "$file: not formatted (run: clang-format -i $file)"
        status=1
    fi
done < <(find src tests bench utilities \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
if (( status == 0 )); then
    echo "format: every C++ file is as clang-format makes it"
fi
exit $status
