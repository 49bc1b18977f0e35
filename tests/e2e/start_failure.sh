#!/usr/bin/env bash
# A start that fails in the launcher, as from the menu on a real display: the
# player's data folder cannot be made. The reason must come up in a box on the
# screen (a menu shows no terminal), stay until the player closes it, and the
# start then end with status 1 and the same line on the error output.
# Usage: start_failure.sh BUILD_DIR [SCREENSHOT.png]
set -euo pipefail
build="$(realpath "$1")"
shot="${2:-}"
source "$(dirname "$0")/private_display.sh"
# The player (uid 65534 under root) goes through the scratch folder.
chmod 755 "$work"

cmake --install "$build" --prefix "$work/prefix" >/dev/null
launcher="$(find "$work/prefix" -type f -name cratory -perm -u+x)"
mkdir -p "$work/locked"
chmod 555 "$work/locked"
as_player=()
if [[ "$(id -u)" == 0 ]]; then
  as_player=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi

start_display openbox

(cd / && env -i PATH=/usr/bin:/bin DISPLAY="$DISPLAY" HOME="$work" XDG_DATA_HOME="$work/locked" \
  LANG=C.UTF-8 "${as_player[@]}" sh "$launcher") >"$work/out" 2>"$work/game.log" &
# The box is the start's: the wait for it fails, with the start's words, if
# the start ends without one.
game_pid=$!
box="$(window --name '^Cratory$')" || {
  echo "FAIL: no box came up for the failed start"
  exit 1
}
# The box waits for the player: the start has not ended yet.
if ! kill -0 "$game_pid" 2>/dev/null; then
  echo "FAIL: the start ended before the box was closed"
  exit 1
fi
# A box of the game's own, an error report: a dialog window.
if ! xprop -id "$box" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_DIALOG; then
  xprop -id "$box"
  echo "FAIL: the window named Cratory is not a dialog"
  exit 1
fi
if [[ -n "$shot" ]]; then import -window root "$shot"; fi
activate "$box"
xdotool key --clearmodifiers Return
rc=0
wait "$game_pid" || rc=$?
expected="cratory: cannot make the game's folder $work/locked/cratory: Permission denied"
if [[ "$rc" != 1 ]] || [[ "$(cat "$work/game.log")" != "$expected" ]]; then
  echo "FAIL: exit $rc, error output:"
  cat "$work/game.log"
  echo "expected exit 1 and: $expected"
  exit 1
fi
echo "PASS: the failed start was shown in a box and reported on the error output"
