#!/usr/bin/env bash
# build.sh release|asan [TARGET...]: configures and builds one configuration under build/, all of it or
# only the targets named (and what they need).
set -euo pipefail
cd "$(dirname "$0")/.."
config=${1:-release}
shift $(( $# > 0 ? 1 : 0 ))
targets=()
for target in "$@"; do targets+=(--target "$target"); done
jobs=$(nproc 2>/dev/null || echo 2)
case "$config" in
    release) cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null ;;
    asan) cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DQUILLMERE_SANITIZE=ON -DQUILLMERE_BUILD_BENCH=OFF >/dev/null ;;
    *) echo "unknown configuration: $config" >&2; exit 2 ;;
esac
cmake --build "build/$config" -j "$jobs" "${targets[@]}"
