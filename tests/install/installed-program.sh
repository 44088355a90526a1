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

# Where the data lives and the command line: started as from the menu (the working folder an empty home),
# the program keeps its files in the data location, not loose in the home folder; the next start opens the
# same file again; a trips.db given on the command line is opened; --help and --version need no display.
stop_program() {
    if [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then kill "$pid"; wait "$pid" 2>/dev/null || true; fi
    pid=
}
# waits up to 60 s for a condition while the program runs
wait_for() {
    for _ in $(seq 1 120); do
        eval "$1" && return 0
        kill -0 "$pid" 2>/dev/null || { cat "$work/menu.log" >&2; fail "the installed program ended early"; }
        sleep 0.5
    done
    cat "$work/menu.log" >&2
    fail "$2"
}
stop_program
home=$work/menu-home
mkdir -p "$home"
start_from_menu() {
    (cd "$home" && exec env -u LD_LIBRARY_PATH -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$home" \
        QT_QPA_PLATFORM=offscreen "$root/usr/bin/QuillmereDesk" "$@") >"$work/menu.log" 2>&1 &
    pid=$!
}
version=$(dpkg-deb -f "$deb" Version)
for option in --version -v --help -h; do
    out=$(cd "$home" && env -u LD_LIBRARY_PATH -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$home" \
        timeout 30 "$root/usr/bin/QuillmereDesk" "$option" 2>&1) || fail "QuillmereDesk $option failed: $out"
    case $option in
    --version | -v) grep -qF "${version%%-*}" <<<"$out" || fail "QuillmereDesk $option does not say $version: $out" ;;
    *) grep -q -- "--data-folder" <<<"$out" || fail "QuillmereDesk $option does not list --data-folder: $out" ;;
    esac
done
[[ -z "$(ls -A "$home")" ]] || fail "--help or --version wrote into the home folder: $(ls -A "$home")"

place=$home/.local/share/tarnwick/quillmere-trip-organizer
settings=$home/.config/tarnwick/quillmere-trip-organizer.conf
start_from_menu
wait_for "[[ -f '$place/.trips.db.lock' ]] && grep -qxF 'lastTrips=$place/trips.db' '$settings' 2>/dev/null" \
    "the first start made no trips.db in $place"
stop_program
[[ -f "$place/locations.db" ]] || fail "the first start made no locations.db in $place"
loose=$(find "$home" -maxdepth 1 -mindepth 1 ! -name .local ! -name .config ! -name .cache)
[[ -z "$loose" ]] || fail "the program left files loose in the home folder: $loose"

rm -f "$place/.trips.db.lock"
made=$(stat -c %i "$place/trips.db")
start_from_menu
wait_for "[[ -f '$place/.trips.db.lock' ]]" "the second start did not open $place/trips.db again"
stop_program
[[ $(stat -c %i "$place/trips.db") == "$made" ]] || fail "the second start replaced $place/trips.db"
grep -qxF "lastTrips=$place/trips.db" "$settings" || fail "the second start opened another file: $(cat "$settings")"

mail=$work/mail
env -u LD_LIBRARY_PATH "$root/usr/bin/quillmere-dbinit" "$mail" >"$work/dbinit-mail.log" 2>&1 ||
    { cat "$work/dbinit-mail.log" >&2; fail "quillmere-dbinit could not make $mail"; }
start_from_menu "$mail/trips.db"
wait_for "[[ -f '$mail/.trips.db.lock' ]] && grep -qxF 'lastTrips=$mail/trips.db' '$settings'" \
    "a trips.db given on the command line was not opened"
stop_program
echo "the installed program keeps its data in $place and opens a trips.db it is given"
