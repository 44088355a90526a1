#!/usr/bin/env bash
# Builds the .deb from a configured and built tree, checks it as Debian's own tools do (lintian,
# appstreamcli, desktop-file-validate, man), unpacks it into a temporary root, checks what it declares
# and holds, and starts the installed program offscreen until its window is up.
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
for tool in lintian appstreamcli desktop-file-validate man file; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh installs it)"
done
# the program names its windows after this id (the Wayland app id): the menu entry, the metainfo and the
# icons must carry the same
app_id=$(sed -n 's/^#define QUILLMERE_APP_ID "\(.*\)"$/\1/p' "$build/src/generated/common/AppIdentity.h")
[[ -n "$app_id" ]] || fail "no QUILLMERE_APP_ID in $build/src/generated/common/AppIdentity.h"
package=quillmere-trip-organizer
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[[ -n "$version" ]] || fail "no project version in $build/CMakeCache.txt"

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack could not make the package"; }
deb=$(ls "$work"/pkg/*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for need in libqt6core6 libqt6gui6 libqt6widgets6 libqt6sql6 libqt6printsupport6 libqt6sql6-sqlite libqt6sql6-psql \
            poppler-utils tesseract-ocr tesseract-ocr-eng; do
    grep -Eq "(^|, )$need( |,|$)" <<<"$depends" || fail "the package does not depend on $need: $depends"
done
package_version=$(dpkg-deb -f "$deb" Version)
[[ "$package_version" == "$version"-* ]] || fail "the package is version $package_version, the project $version"

# Debian's own checker, run as root too (it only warns about that): no error, no warning
lintian --tag-display-limit 0 --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 ||
    { grep -v 'root privileges' "$work/lintian.log" >&2; fail "lintian finds errors or warnings in the package"; }

root=$work/root
dpkg -x "$deb" "$root"
share=$root/usr/share
for file in usr/bin/QuillmereDesk usr/bin/quillmere-dbinit usr/share/$package/EULA.txt \
            usr/share/applications/$app_id.desktop usr/share/metainfo/$app_id.metainfo.xml \
            usr/share/icons/hicolor/scalable/apps/$app_id.svg usr/share/doc/$package/copyright \
            usr/share/doc/$package/changelog.Debian.gz; do
    [[ -f "$root/$file" ]] || fail "the package lacks $file"
done
lib=$(find "$root/usr/lib" -name libquillmere_ui.so)
[[ -n "$lib" ]] || fail "the package lacks libquillmere_ui.so"

# the newest changelog entry is this package's version, so a new version cannot go out without one
changelog_version=$(gzip -dc "$share/doc/$package/changelog.Debian.gz" | sed -n '1s/^[^ ]* (\([^)]*\)).*/\1/p')
[[ "$changelog_version" == "$package_version" ]] ||
    fail "the changelog's newest entry is $changelog_version, the package $package_version"
grep -q '^License: LGPL-3$' "$share/doc/$package/copyright" || fail "the copyright file names no LGPL-3 licence"
grep -Fq " $(head -n 1 "$share/$package/EULA.txt")" "$share/doc/$package/copyright" ||
    fail "the copyright file does not hold the EULA"

# the menu entry starts the lower-case command, which is the program, with the file it is given
desktop=$share/applications/$app_id.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate refuses $desktop"
for line in "Exec=$package %f" "TryExec=$package" "Icon=$app_id" "StartupNotify=true"; do
    grep -qx "$line" "$desktop" || fail "the desktop entry lacks $line"
done
grep -q '^MimeType=' "$desktop" && fail "the desktop entry claims a file type the program does not own"
[[ "$(readlink -f "$root/usr/bin/$package")" == "$(readlink -f "$root/usr/bin/QuillmereDesk")" ]] ||
    fail "usr/bin/$package is not the program"

metainfo=$share/metainfo/$app_id.metainfo.xml
appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 ||
    { cat "$work/appstream.log" >&2; fail "appstreamcli refuses the metainfo"; }
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo names no release $version"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
    fail "the metainfo does not name the desktop entry"

# every icon size the desktop asks for, each as large as its folder says; the SVG needs no font
for size in 16 22 24 32 48 64 128 256; do
    icon=$share/icons/hicolor/${size}x${size}/apps/$app_id.png
    [[ -f "$icon" ]] || fail "no ${size}x${size} icon"
    kind=$(file -b "$icon")
    [[ "$kind" == "PNG image data, $size x $size,"* ]] || fail "$icon is not ${size}x${size}: $kind"
done
grep -q '<text' "$share/icons/hicolor/scalable/apps/$app_id.svg" && fail "the SVG icon draws text with a font"

# the manual pages render without a warning from man, under both names of the program
for page in QuillmereDesk quillmere-dbinit $package; do
    man_file=$share/man/man1/$page.1.gz
    [[ -e "$man_file" ]] || fail "no manual page for $page"
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$man_file" >"$work/man.out" 2>"$work/man.err" ||
        { cat "$work/man.err" >&2; fail "man cannot show $page.1"; }
    [[ -s "$work/man.err" ]] && { cat "$work/man.err" >&2; fail "man warns about $page.1"; }
    grep -q '^NAME' "$work/man.out" || fail "the manual page of $page has no NAME"
done

# the installed program must load its own libraries, not the build tree's
libs=$(env -u LD_LIBRARY_PATH ldd "$root/usr/bin/QuillmereDesk")
grep -q "not found" <<<"$libs" && fail "unresolved libraries: $libs"
loaded=$(sed -n 's/^[[:space:]]*libquillmere_ui.so => \(.*\) (0x.*/\1/p' <<<"$libs")
[[ -n "$loaded" && "$(readlink -f "$loaded")" == "$(readlink -f "$lib")" ]] ||
    fail "libquillmere_ui.so does not come from the installed tree: $libs"

dbinit=$root/usr/bin/quillmere-dbinit
[[ "$(env -u LD_LIBRARY_PATH "$dbinit" --version)" == "quillmere-dbinit $version" ]] ||
    fail "quillmere-dbinit --version does not say $version"
usage=$(env -u LD_LIBRARY_PATH "$dbinit" --help) || fail "quillmere-dbinit --help failed"
[[ "$usage" == "Usage: quillmere-dbinit "* ]] || fail "quillmere-dbinit --help shows no usage: $usage"

data=$work/data
mkdir -p "$data" "$work/home" "$work/probe"
program=(env -u LD_LIBRARY_PATH HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
         XDG_DATA_HOME="$work/home/.local/share" QT_QPA_PLATFORM=offscreen "$root/usr/bin/QuillmereDesk")
rm -rf "$work/home" && mkdir -p "$work/home"

env -u LD_LIBRARY_PATH "$dbinit" "$data" >"$work/dbinit.log" 2>&1 ||
    { cat "$work/dbinit.log" >&2; fail "the installed quillmere-dbinit failed"; }
[[ -f "$data/trips.db" ]] || fail "quillmere-dbinit made no trips.db"

cd "$data"
"${program[@]}" >"$work/program.log" 2>&1 &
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
