#!/usr/bin/env bash
# Gives the built program the tools/ layout it looks for next to itself (tools/poppler,
# tools/tesseract, tools/tesseract/tessdata), as links to the system's Poppler and Tesseract.
# Usage: scripts/link-tools.sh <folder of the built QuillmereDesk>
set -euo pipefail
if [ $# -ne 1 ] || [ ! -d "$1" ]; then
    echo "usage: $0 <folder of the built QuillmereDesk>" >&2
    exit 2
fi
target=$(cd "$1" && pwd)

find_tool() {
    command -v "$1" 2>/dev/null || { [ -x "/usr/bin/$1" ] && echo "/usr/bin/$1"; } || true
}

find_tessdata() {
    local dir
    if [ -n "${TESSDATA_PREFIX:-}" ]; then
        for dir in "$TESSDATA_PREFIX" "$TESSDATA_PREFIX/tessdata"; do
            [ -f "$dir/eng.traineddata" ] && { echo "$dir"; return; }
        done
    fi
    # newest version folder first (e.g. /usr/share/tesseract-ocr/5/tessdata)
    for dir in $(ls -d /usr/share/tesseract-ocr/*/tessdata 2>/dev/null | sort -rV) \
               /usr/share/tesseract-ocr/tessdata /usr/share/tessdata /usr/local/share/tessdata; do
        [ -f "$dir/eng.traineddata" ] && { echo "$dir"; return; }
    done
    true
}

link() {
    local source=$1 link=$2
    mkdir -p "$(dirname "$link")"
    ln -sfn "$source" "$link"
}

missing=0
for tool in pdftotext pdftoppm pdfinfo; do
    path=$(find_tool "$tool")
    if [ -n "$path" ]; then link "$path" "$target/tools/poppler/$tool"; else echo "not found: $tool" >&2; missing=1; fi
done
path=$(find_tool tesseract)
if [ -n "$path" ]; then link "$path" "$target/tools/tesseract/tesseract"; else echo "not found: tesseract" >&2; missing=1; fi
tessdata=$(find_tessdata)
if [ -n "$tessdata" ]; then
    link "$tessdata/eng.traineddata" "$target/tools/tesseract/tessdata/eng.traineddata"
else
    echo "not found: eng.traineddata (install tesseract-ocr-eng)" >&2
    missing=1
fi
if [ $missing -ne 0 ]; then
    echo "Some tools are missing; the OCR fallback will report what it looked for." >&2
fi
exit 0
