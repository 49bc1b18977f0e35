#!/usr/bin/env bash
# Checks a built Debian package: its contents list, its control fields,
# lintian (no errors), the desktop entry, the AppStream metadata, the icons and
# the manual page as installed; that the game's desktop id is the same in every
# file that names it, that no placeholder address is left in them, and that
# the installed command answers --help and --version without a display.
# Usage: check_package.sh PATH/TO/cratory_VERSION_ARCH.deb
set -euo pipefail
deb="$(realpath "$1")"
here="$(dirname "$(realpath "$0")")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail=0

name="$(basename "$deb")"
if [[ ! "$name" =~ ^cratory_[0-9][0-9.]*_$(dpkg --print-architecture)\.deb$ ]]; then
  echo "FAIL: package file name $name is not cratory_<version>_<arch>.deb"
  fail=1
fi

# Contents: exactly the expected files, with sane modes and owners.
grep -v '^#' "$here/contents.txt" | sed '/^$/d' | sort >"$work/expected"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort >"$work/actual"
if ! diff -u "$work/expected" "$work/actual" >"$work/contents.diff"; then
  echo "FAIL: the package's contents differ from tests/package/contents.txt (- missing, + extra):"
  grep -E '^[-+]\./' "$work/contents.diff"
  fail=1
fi
if dpkg-deb -c "$deb" | awk '$2 != "root/root" {bad = 1} END {exit !bad}'; then
  echo "FAIL: files not owned by root"
  fail=1
fi

# Control fields: the libraries' packages, plus what no library names (the
# sound libraries are loaded at run time).
depends="$(dpkg-deb -f "$deb" Depends)"
for want in 'libqt6widgets6' 'qt6-qpa-plugins' 'fonts-wqy-microhei | fonts-noto-cjk' \
  'qt6-translations-l10n' 'libpulse0' 'libsndfile1'; do
  if [[ "$depends" != *"$want"* ]]; then
    echo "FAIL: Depends lacks '$want': $depends"
    fail=1
  fi
done
# xdg-open is what opens the home page and the mail program.
recommends="$(dpkg-deb -f "$deb" Recommends)"
if [[ ", $recommends," != *", xdg-utils,"* ]]; then
  echo "FAIL: Recommends lacks xdg-utils: $recommends"
  fail=1
fi

# Lintian: errors fail; warnings are listed for the record.
if ! lintian --fail-on error --display-info "$deb" >"$work/lintian" 2>&1; then
  echo "FAIL: lintian reports errors"
  fail=1
fi
grep -v 'running with root privileges' "$work/lintian" || true

# The desktop's files as the package installs them.
dpkg-deb -x "$deb" "$work/root"
share="$work/root/usr/share"
metainfos=("$share"/metainfo/*.metainfo.xml)
metainfo="${metainfos[0]}"
# One desktop id everywhere: the metadata's id names the menu entry's file, the
# metadata's launchable, the icon and the window class the entry waits for.
id="$(sed -n 's|^ *<id>\(.*\)</id>$|\1|p' "$metainfo")"
desktop="$share/applications/$id.desktop"
if [[ ! "$id" =~ ^[a-z]+(\.[A-Za-z0-9_-]+)+$ || "$metainfo" != "$share/metainfo/$id.metainfo.xml" ||
  ! -f "$desktop" ]]; then
  echo "FAIL: the metadata's id '$id' is not reverse-DNS, or not the name of both files"
  ls "$share/metainfo" "$share/applications"
  fail=1
fi
for line in "Icon=$id" "StartupWMClass=$id"; do
  if ! grep -qxF "$line" "$desktop" 2>/dev/null; then
    echo "FAIL: the menu entry lacks $line"
    fail=1
  fi
done
if ! grep -qF "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo"; then
  echo "FAIL: the metadata does not launch $id.desktop"
  fail=1
fi
# The program tells the desktop the same id (Qt's desktop file name, and the
# X11 instance name): both are the literal text in the program file.
if ! strings "$work/root/usr/libexec/cratory/Cratory" | grep -xF "$id" >/dev/null; then
  echo "FAIL: the program file does not carry the id $id"
  fail=1
fi
# Traditional Chinese beside Simplified in both.
for key in Name Comment GenericName; do
  if ! grep -q "^$key\[zh_TW\]=." "$desktop"; then
    echo "FAIL: the menu entry has no ${key}[zh_TW]"
    fail=1
  fi
done
for tag in name summary p li; do
  if ! grep -q "<$tag xml:lang=\"zh_TW\">" "$metainfo"; then
    echo "FAIL: the metadata has no <$tag> in zh_TW"
    fail=1
  fi
done
# Release notes for the version packaged.
version="$(dpkg-deb -f "$deb" Version)"
if ! tr -d '\n' <"$metainfo" | grep -E "<release version=\"$version\" date=\"[0-9-]+\"> *<description> *<ul> *<li>" >/dev/null; then
  echo "FAIL: the metadata has no release notes for $version"
  fail=1
fi
if ! desktop-file-validate "$desktop"; then
  echo "FAIL: desktop-file-validate"
  fail=1
fi
if ! appstreamcli validate --no-net --pedantic "$metainfo"; then
  echo "FAIL: appstreamcli validate"
  fail=1
fi
# No address that cannot exist: names reserved for examples stand in for the
# real addresses until they are given, and then none of the files a system
# reads about the game may name them.
placeholders='([a-z0-9.-]+\.)?example\.(org|com|net)|[a-z0-9.-]+\.(example|invalid|test|localhost)\b'
for file in "$desktop" "$metainfo" "$work/root/usr/share/doc/cratory/copyright"; do
  if grep -niE "$placeholders" "$file"; then
    echo "FAIL: $(basename "$file") names a placeholder address"
    fail=1
  fi
done
if zcat "$share/man/man6/cratory.6.gz" | grep -niE "$placeholders"; then
  echo "FAIL: the manual page names a placeholder address"
  fail=1
fi
if dpkg-deb -f "$deb" Homepage | grep -iE "$placeholders"; then
  echo "FAIL: the control file's Homepage is a placeholder"
  fail=1
fi
# With no address in the metadata, the validator's network checks have nothing
# they cannot reach; with addresses (a real home page given), it tries them.
if ! grep -qE '://' "$metainfo"; then
  if ! appstreamcli validate --pedantic "$metainfo"; then
    echo "FAIL: appstreamcli validate with its network checks"
    fail=1
  fi
fi

# The icon at every size the theme has, each drawn at its size, and scalable.
for size in 16 22 24 32 48 64 128 256; do
  icon="$share/icons/hicolor/${size}x$size/apps/$id.png"
  if [[ "$(identify -format '%m %wx%h' "$icon" 2>/dev/null)" != "PNG ${size}x$size" ]]; then
    echo "FAIL: no $size x $size PNG icon at ${icon#"$work/root"}"
    fail=1
  fi
done
svg="$share/icons/hicolor/scalable/apps/$id.svg"
if [[ "$(identify -format '%wx%h' "$svg" 2>/dev/null)" != 256x256 ]]; then
  echo "FAIL: no scalable icon at ${svg#"$work/root"}"
  fail=1
fi

# The installed command answers --help and --version with no display, no home
# and no data folder, and says it has no display when asked to play.
launcher="$work/root/usr/games/cratory"
answer() { (cd / && env -i PATH=/usr/bin:/bin "$launcher" "$@" 2>&1); }
if [[ "$(answer --version)" != "Cratory $version" ]]; then
  echo "FAIL: cratory --version says '$(answer --version)', not Cratory $version"
  fail=1
fi
if ! answer --help | grep "^Usage: cratory" >/dev/null; then
  echo "FAIL: cratory --help prints no usage: $(answer --help)"
  fail=1
fi
rc=0
out="$(cd / && env -i PATH=/usr/bin:/bin HOME="$work" "$launcher" 2>&1)" || rc=$?
if [[ "$rc" != 1 || "$out" != "cratory: no display to open the game window on: DISPLAY and WAYLAND_DISPLAY are unset" ]]; then
  echo "FAIL: without a display cratory exits $rc and says: $out"
  fail=1
fi
if [[ -n "$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l \
  "$work/root/usr/share/man/man6/cratory.6.gz" 2>&1 >/dev/null)" ]]; then
  echo "FAIL: the manual page gives warnings"
  fail=1
fi
# The program links to the home page the package names, if it names one.
homepage="$(dpkg-deb -f "$deb" Homepage)"
if [[ -n "$homepage" ]] &&
  ! strings "$work/root/usr/libexec/cratory/Cratory" | grep -xF "$homepage" >/dev/null; then
  echo "FAIL: the program does not link to the package's home page $homepage"
  fail=1
fi
# The menu entry names the launcher the package installs.
exec_line="$(grep '^Exec=' "$desktop")"
if [[ ! -x "$work/root${exec_line#Exec=}" ]]; then
  echo "FAIL: $exec_line is not in the package"
  fail=1
fi

if ((fail)); then exit 1; fi
echo "package $name: contents, control fields, lintian, desktop entry, AppStream, desktop id, addresses, icons, --help/--version and manual page checked"
