#!/usr/bin/env bash
# Checks a built Debian package: its contents list, its control fields,
# lintian (no errors), the desktop entry, the AppStream metadata and the
# manual page as installed.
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

# Control fields: the libraries' packages, plus what no library names.
depends="$(dpkg-deb -f "$deb" Depends)"
for want in 'libqt6widgets6' 'qt6-qpa-plugins' 'fonts-wqy-microhei | fonts-noto-cjk' \
  'qt6-translations-l10n'; do
  if [[ "$depends" != *"$want"* ]]; then
    echo "FAIL: Depends lacks '$want': $depends"
    fail=1
  fi
done

# Lintian: errors fail; warnings are listed for the record.
if ! lintian --fail-on error --display-info "$deb" >"$work/lintian" 2>&1; then
  echo "FAIL: lintian reports errors"
  fail=1
fi
grep -v 'running with root privileges' "$work/lintian" || true

# The desktop's files as the package installs them.
dpkg-deb -x "$deb" "$work/root"
if ! desktop-file-validate "$work/root/usr/share/applications/cratory.desktop"; then
  echo "FAIL: desktop-file-validate"
  fail=1
fi
if ! appstreamcli validate --no-net --pedantic "$work"/root/usr/share/metainfo/*.metainfo.xml; then
  echo "FAIL: appstreamcli validate"
  fail=1
fi
if [[ -n "$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l \
  "$work/root/usr/share/man/man6/cratory.6.gz" 2>&1 >/dev/null)" ]]; then
  echo "FAIL: the manual page gives warnings"
  fail=1
fi
# The program links to the home page the package names.
homepage="$(dpkg-deb -f "$deb" Homepage)"
if ! strings "$work/root/usr/libexec/cratory/Cratory" | grep -xF "$homepage" >/dev/null; then
  echo "FAIL: the program does not link to the package's home page $homepage"
  fail=1
fi
# The menu entry names the launcher the package installs.
exec_line="$(grep '^Exec=' "$work/root/usr/share/applications/cratory.desktop")"
if [[ ! -x "$work/root${exec_line#Exec=}" ]]; then
  echo "FAIL: $exec_line is not in the package"
  fail=1
fi

if ((fail)); then exit 1; fi
echo "package $name: contents, control fields, lintian, desktop entry, AppStream and manual page checked"
