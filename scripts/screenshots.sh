#!/usr/bin/env bash
# Pictures of every page of the real program on fresh demo data, for docs/user-guide.md:
#   docs/screenshots/laptop/   1366x768 screen at 100 %
#   docs/screenshots/scale150/ 1600x1000 screen at the 150 % UI scale
#   docs/screenshots/hidpi/    2560x1440 screen at QT_SCALE_FACTOR=2
# Needs a release build (scripts/build.sh release). Nothing outside docs/screenshots is written.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/release/utilities
[ -x "$bin/quillmere-screens" ] || scripts/build.sh release
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
"$bin/quillmere-dbinit" --demo-years 2 "$data" >/dev/null
out=docs/screenshots
rm -rf "$out/laptop" "$out/scale150" "$out/hidpi"
"$bin/quillmere-screens" --screen 1366x768 "$data" "$out/laptop"
"$bin/quillmere-screens" --screen 1600x1000 --ui-scale 150 "$data" "$out/scale150"
"$bin/quillmere-screens" --screen 2560x1440 --scale-factor 2 "$data" "$out/hidpi"
