#!/usr/bin/env bash
# Builds the Debian package from a configured and built build folder with cpack, then checks it:
# the control fields, every file in it with owner and mode, the desktop entry and the metainfo as
# the validators read them, the manual pages as man renders them, and the programs for anything
# that points back into the build.
#   check-package.sh BUILD_DIR VERSION HAS_UPCOMING(0|1) HAS_SYNC(0|1)
set -euo pipefail
build=$(cd "$1" && pwd)
version=$2
has_upcoming=$3
has_sync=${4:-0}
source=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1; }
debs=("$work"/out/marlune_*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || { ls -l "$work/out"; echo "FAIL: not one marlune_*.deb"; exit 1; }
deb=${debs[0]}
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "marlune_${version}_${arch}.deb" ] || fail "file name $(basename "$deb")"

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = marlune ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), the project's is $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = utils ] || fail "Section: $(field Section)"
depends=", $(field Depends),"
# libc6, libsqlite3-0, libical3 and the Qt libraries come from shlibdeps (libqt6gui6 holds the X11 platform
# plugin); the packages of the other plugins and of Qt's texts from the fixed list.
for p in libc6 libsqlite3-0 libical3 libqt6widgets6 libqt6gui6 libqt6svg6 qt6-translations-l10n; do
  [[ $depends == *", $p"[\ ,]* ]] || fail "Depends lacks $p: $(field Depends)"
done
[[ ", $(field Recommends)," == *", fonts-noto-cjk,"* ]] || fail "Recommends: $(field Recommends)"
[ -n "$(field Description | sed -n '2p')" ] || fail "no long description"

# Every file, its owner and mode; nothing else.
expected=(
  ./usr/bin/marlune
  ./usr/share/applications/jp.ovenna.Marlune.desktop
  ./usr/share/metainfo/jp.ovenna.Marlune.metainfo.xml
  ./usr/share/icons/hicolor/scalable/apps/jp.ovenna.Marlune.svg
  ./usr/share/man/man1/marlune.1.gz
  ./usr/share/doc/marlune/copyright
  ./usr/share/doc/marlune/changelog.gz
)
for size in 16 24 32 48 64 128 256; do
  expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/jp.ovenna.Marlune.png")
done
if [ "$has_upcoming" = 1 ]; then
  expected+=(./usr/bin/marlune-upcoming ./usr/share/man/man1/marlune-upcoming.1.gz
    ./usr/lib/systemd/user/marlune-reminders.service ./usr/lib/systemd/user/marlune-reminders.timer)
fi
if [ "$has_sync" = 1 ]; then
  expected+=(./usr/bin/marlune-sync ./usr/share/man/man1/marlune-sync.1.gz)
fi
dpkg-deb -c "$deb" >"$work/contents"
while read -r mode owner _ _ _ path _; do
  [ "$owner" = root/root ] || fail "$path is owned by $owner"
  case "$mode:$path" in
    d*) [ "$mode" = drwxr-xr-x ] || fail "$path has mode $mode" ;;
    -*:./usr/bin/*) [ "$mode" = -rwxr-xr-x ] || fail "$path has mode $mode" ;;
    -*) [ "$mode" = -rw-r--r-- ] || fail "$path has mode $mode" ;;
    *) fail "$path is neither a file nor a folder ($mode)" ;;
  esac
done <"$work/contents"
awk '$1 !~ /^d/ {print $6}' "$work/contents" | sort >"$work/files"
printf '%s\n' "${expected[@]}" | sort >"$work/expected"
diff -u "$work/expected" "$work/files" >"$work/files.diff" || { cat "$work/files.diff"; fail "the file list differs"; }

root=$work/root
dpkg-deb -x "$deb" "$root"

# The desktop entry and the metainfo, as the menu and the software centre read them.
desktop=$root/usr/share/applications/jp.ovenna.Marlune.desktop
metainfo=$root/usr/share/metainfo/jp.ovenna.Marlune.metainfo.xml
desktop-file-validate "$desktop" >"$work/desktop.log" 2>&1 || true
[ ! -s "$work/desktop.log" ] || { cat "$work/desktop.log"; fail "desktop-file-validate"; }
appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 || true
if ! grep -q 'Validation was successful' "$work/appstream.log" || grep -qE '^[EW]:' "$work/appstream.log"; then
  cat "$work/appstream.log"; fail "appstreamcli validate"
fi
for key in Name Comment Keywords; do
  for lang in "" "[ja]"; do
    cut -d= -f1 "$desktop" | grep -qxF "$key$lang" || fail "the desktop entry has no $key$lang"
  done
done
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -x "$root/usr/bin/$exec_name" ] || fail "Exec=$exec_name is not in /usr/bin"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "Icon=$icon has no scalable icon"
grep -q '<launchable type="desktop-id">jp.ovenna.Marlune.desktop</launchable>' "$metainfo" \
  || fail "the metainfo does not launch the desktop entry"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"
[ "$(zcat "$root/usr/share/doc/marlune/changelog.gz" | dpkg-parsechangelog -l - -S Version)" = "$version" ] \
  || fail "the changelog's newest entry is not $version"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  "$root/usr/share/doc/marlune/copyright" || fail "the copyright file is not machine-readable"

# The manual pages render without a warning (in a UTF-8 locale: they quote the Japanese texts).
for page in "$root"/usr/share/man/man1/*.1.gz; do
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" >"$work/page.txt" 2>"$work/man.log" || true
  [ ! -s "$work/man.log" ] || { cat "$work/man.log"; fail "man warns on $(basename "$page")"; }
  grep -q 'EXIT STATUS' "$work/page.txt" || fail "$(basename "$page") does not render"
done

# The programs find nothing through the build: no run path, and no build or source folder inside
# apart from the names of compiled sources that a sanitizer build keeps for its reports.
for program in "$root"/usr/bin/*; do
  if readelf -d "$program" | grep -qE 'RPATH|RUNPATH'; then fail "$(basename "$program") has a run path"; fi
  strings -a "$program" | grep -F -e "$build" -e "$source" | grep -vE '\.(c|cc|cpp|h)$' >"$work/paths" || true
  [ ! -s "$work/paths" ] || { cat "$work/paths"; fail "$(basename "$program") names the build or the sources"; }
done

[ "$failures" = 0 ] || exit 1
echo "ok: $(basename "$deb"), $(wc -l <"$work/files") files"
