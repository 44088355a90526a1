#!/usr/bin/env bash
# Builds the .deb from a configured and built tree, unpacks it into a temporary root, checks what it
# declares and holds, and starts the installed program offscreen until its window is up.
set -euo pipefail
build=$1
work=$(mktemp -d)
pid=
cleanup() {
    if [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then kill "$pid"; wait "$pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack could not make the package"; }
deb=$(ls "$work"/pkg/*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for need in libqt6core6 libqt6gui6 libqt6widgets6 libqt6sql6 libqt6printsupport6 libqt6sql6-sqlite \
            poppler-utils tesseract-ocr tesseract-ocr-eng; do
    grep -Eq "(^|, )$need( |,|$)" <<<"$depends" || fail "the package does not depend on $need: $depends"
done

root=$work/root
dpkg -x "$deb" "$root"
for file in usr/bin/QuillmereDesk usr/bin/quillmere-dbinit usr/lib/quillmere-trip-organizer/libquillmere_ui.so \
            usr/share/quillmere-trip-organizer/EULA.txt usr/share/applications/quillmere-trip-organizer.desktop \
            usr/share/icons/hicolor/256x256/apps/quillmere-trip-organizer.png \
            usr/share/icons/hicolor/scalable/apps/quillmere-trip-organizer.svg; do
    [[ -f "$root/$file" ]] || fail "the package lacks $file"
done
grep -q '^Exec=QuillmereDesk$' "$root/usr/share/applications/quillmere-trip-organizer.desktop" ||
    fail "the desktop entry does not start QuillmereDesk"

# the installed program must load its own libraries, not the build tree's
libs=$(env -u LD_LIBRARY_PATH ldd "$root/usr/bin/QuillmereDesk")
grep -q "not found" <<<"$libs" && fail "unresolved libraries: $libs"
grep -q "$root/usr/bin/../lib/quillmere-trip-organizer/libquillmere_ui.so" <<<"$libs" ||
    fail "libquillmere_ui.so does not come from the installed tree: $libs"

data=$work/data
mkdir -p "$data" "$work/home"
env -u LD_LIBRARY_PATH "$root/usr/bin/quillmere-dbinit" "$data" >"$work/dbinit.log" 2>&1 ||
    { cat "$work/dbinit.log" >&2; fail "the installed quillmere-dbinit failed"; }
[[ -f "$data/trips.db" ]] || fail "quillmere-dbinit made no trips.db"

cd "$data"
env -u LD_LIBRARY_PATH HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" QT_QPA_PLATFORM=offscreen \
    "$root/usr/bin/QuillmereDesk" >"$work/program.log" 2>&1 &
pid=$!
# the window is built once the start backup is written; then it must stay up
for _ in $(seq 1 120); do
    compgen -G "$data/backups/*/trips.db" >/dev/null && break
    kill -0 "$pid" 2>/dev/null || { cat "$work/program.log" >&2; fail "the installed program ended early"; }
    sleep 0.5
done
compgen -G "$data/backups/*/trips.db" >/dev/null || { cat "$work/program.log" >&2; fail "no window after 60 s"; }
sleep 2
kill -0 "$pid" 2>/dev/null || { cat "$work/program.log" >&2; fail "the installed program ended after start"; }
echo "installed program started from $root/usr/bin/QuillmereDesk"
