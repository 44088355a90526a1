#!/usr/bin/env bash
# Installs the Debian 12 packages the program, its build and its tests need; skips what is present.
#   scripts/install-deps.sh            everything: the program, the tests, the benchmark and the package
#   scripts/install-deps.sh --program  only what building and running the program needs (scripts/run.sh)
set -euo pipefail

# building and running the program
packages=(
    build-essential cmake
    qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libgl-dev
    poppler-utils tesseract-ocr tesseract-ocr-eng
    fonts-dejavu-core fonts-symbola
)
# the office database: its password in the desktop's keyring, Qt's driver, and pg_dump/pg_restore
packages+=(qtkeychain-qt6-dev libqt6sql6-psql postgresql-client-15)
case "${1:-}" in
    --program) ;;
    "")
        # the checks, the benchmark, and making and checking the .deb (cpack needs file and
        # dpkg-shlibdeps; the package test runs lintian, appstreamcli, desktop-file-validate and man)
        packages+=(clang-format libbenchmark-dev dpkg-dev file lintian appstream desktop-file-utils man-db
                  # the server storage's tests run on a throwaway cluster (Debian's install may start a
                  # "main" cluster of its own; no test uses it)
                  postgresql-15) ;;
    *) echo "usage: scripts/install-deps.sh [--program]" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
    sudo=()
elif command -v sudo >/dev/null 2>&1; then
    sudo=(sudo)
else
    echo "These packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# dpkg's progress lines go to a log that is shown only when something fails
if ! { "${sudo[@]}" apt-get update -qq && \
       "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"; } \
       >"$log" 2>&1; then
    cat "$log" >&2
    echo "Installing the packages failed: ${missing[*]}" >&2
    exit 1
fi
echo "Installed ${#missing[@]} package(s)."
