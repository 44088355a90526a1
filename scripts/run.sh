#!/usr/bin/env bash
# Installs what is missing, builds, makes sure userdata/ holds trips.db and locations.db (creating
# empty ones when missing, never overwriting), and starts the program there.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
scripts/install-deps.sh
scripts/build.sh release
mkdir -p userdata
build/release/utilities/quillmere-dbinit userdata
if [ -x scripts/link-tools.sh ]; then scripts/link-tools.sh "$top/build/release/src"; fi
cd userdata
exec "$top/build/release/src/QuillmereDesk"
