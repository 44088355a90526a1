#!/usr/bin/env bash
# Makes the menu icon's PNG sizes from packaging/icons/app.svg again, after a change to the drawing.
# The PNGs are kept in the repository, so neither the build nor the package needs this tool:
#   apt-get install librsvg2-bin && packaging/make-icons.sh
set -euo pipefail
cd "$(dirname "$0")/icons"
command -v rsvg-convert >/dev/null || { echo "rsvg-convert is missing: apt-get install librsvg2-bin" >&2; exit 1; }
for size in 16 22 24 32 48 64 128 256; do
    rsvg-convert --width "$size" --height "$size" --format png app.svg --output "${size}x${size}.png"
done
