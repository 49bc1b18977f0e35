#!/usr/bin/env bash
# Installs the build into a fresh prefix and runs the `cratory` command from
# there, as the menu entry does: it must fill the player's folder with the
# sounds and reach the program file out of the search path. The program is
# given a platform that does not exist, so it stops at once with Qt's own
# complaint, which proves it was reached.
# Usage: installed_tree.sh BUILD_DIR
set -euo pipefail
build="$(realpath "$1")"
for tool in desktop-file-validate appstreamcli; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log"
desktops=("$work"/prefix/share/applications/*.desktop)
desktop="${desktops[0]}"
exec_line="$(sed -n 's/^Exec=//p' "$desktop")"
launcher="$(find "$work/prefix" -path "*/$(basename "$exec_line")" -type f)"
if [[ "$(basename "$exec_line")" != cratory || ! -x "$launcher" ]]; then
  echo "FAIL: the menu entry runs '$exec_line', but the install has no such command"
  exit 1
fi
if find "$work/prefix" -name Cratory -path '*/bin/*' | grep . >/dev/null; then
  echo "FAIL: the program file is on the search path"
  exit 1
fi
desktop-file-validate "$desktop"
appstreamcli validate --no-net --pedantic "$work"/prefix/share/metainfo/*.metainfo.xml >/dev/null

# --version from the installed command, with no home and no display.
out="$(cd / && env -i PATH=/usr/bin:/bin "$launcher" --version 2>&1)" || {
  echo "FAIL: cratory --version failed: $out"
  exit 1
}
if [[ "$out" != "Cratory $(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' \
  "$work"/prefix/share/metainfo/*.metainfo.xml)" ]]; then
  echo "FAIL: cratory --version says '$out', not the version of the metadata"
  exit 1
fi

rc=0
mkdir -p "$work/home"
(cd / && env -i PATH=/usr/bin:/bin HOME="$work/home" QT_QPA_PLATFORM=none "$launcher") \
  >"$work/run.log" 2>&1 || rc=$?
if ! grep -q 'platform plugin "none"' "$work/run.log"; then
  cat "$work/run.log"
  echo "FAIL: the launcher did not reach the program (exit $rc)"
  exit 1
fi
made=("$work"/home/.local/share/cratory/sound/*.wav)
if ((${#made[@]} != 6)) || [[ ! -s "${made[0]}" ]]; then
  ls -laR "$work/home"
  echo "FAIL: the player's folder did not get the six sounds"
  exit 1
fi
echo "PASS"
