#!/usr/bin/env bash
# Lists every #include that runs from a lower folder of src/ to a higher one and fails on any.
# The folders from the ground floor up; a folder may include itself and the folders below it.
set -euo pipefail
cd "$(dirname "$0")/.."
layers=(common data widgets locations statements trips pdfimport settlements totals reports csvimport demo app)
declare -A rank
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done
status=0
for dir in src/*/; do
    folder=$(basename "$dir")
    if [[ -z "${rank[$folder]+x}" ]]; then
        echo "src/$folder is in no layer: add it to scripts/check-layers.sh"
        status=1
        continue
    fi
done
while IFS= read -r line; do
    file=${line%%:*}
    rest=${line#*:}
    lineno=${rest%%:*}
    target=$(sed -E 's/.*#include "([^/"]+)\/.*/\1/' <<<"$rest")
    from=$(cut -d/ -f2 <<<"$file")
    [[ -z "${rank[$target]+x}" ]] && continue
    if (( ${rank[$target]} > ${rank[$from]} )); then
        echo "$file:$lineno: $from includes $target, a higher folder"
        status=1
    fi
done < <(grep -rnE '^#include "[^/"]+/' src --include=*.h --include=*.cpp)
if (( status == 0 )); then
    echo "layers: no include runs upward (${layers[*]})"
fi
exit $status
