#!/usr/bin/env bash
# Installs what is missing, builds the release and the sanitizer configurations, and runs every
# test headless through CTest in both. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/check-layers.sh
scripts/check-format.sh
scripts/build.sh release
scripts/build.sh asan
export QT_QPA_PLATFORM=offscreen
# the tests on the server storage fail, not skip, when their throwaway cluster is missing
export QUILLMERE_REQUIRE_PG=1
jobs=$(nproc 2>/dev/null || echo 2)
status=0
(cd build/release && ctest --output-on-failure -j "$jobs") || status=1
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$(pwd)/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build/asan && ctest --output-on-failure -j "$jobs") || status=1
exit $status
