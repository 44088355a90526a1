#!/usr/bin/env bash
# Installs what is missing, builds, makes sure the data folder holds trips.db and locations.db (creating
# empty ones when missing, never overwriting), and starts the program there.
#   scripts/run.sh          your own data in userdata/
#   scripts/run.sh --demo   two years of sample data in demo-data/ (made on first use); userdata/ is not touched
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
folder=userdata
demo=()
case "${1:-}" in
    "") ;;
    --demo) folder=demo-data; demo=(--demo-years 2) ;;
    *) echo "usage: scripts/run.sh [--demo]" >&2; exit 2 ;;
esac
scripts/install-deps.sh --program
# the program and the set-up utility only: scripts/test.sh builds the tests and the benchmark
scripts/build.sh release QuillmereDesk quillmere-dbinit
mkdir -p "$folder"
build/release/utilities/quillmere-dbinit "${demo[@]}" "$folder"
if [ -x scripts/link-tools.sh ]; then scripts/link-tools.sh "$top/build/release/src"; fi
cd "$folder"
exec "$top/build/release/src/QuillmereDesk"
