#!/usr/bin/env bash
# The level chooser as a window manager sees it, read from outside with
# xprop: its title is empty (no application name put in its place), and of
# the title bar's buttons it allows closing only: no minimising, maximising,
# resizing or full screen. Run under fluxbox, which offers a window exactly
# the actions that the window asks for.
# Usage: chooser_caption.sh PATH/TO/Cratory VERSION
set -euo pipefail
game="$(realpath "$1")"
version="$2"
source "$(dirname "$0")/private_display.sh"
need xdotool
start_display fluxbox

mkdir -p "$work/play"
start_game "$game" "$work/play"
window="$(main_window "$version")"

# The toolbar's first button opens the chooser: the game's one other window,
# read once the window manager has said what it offers for it.
activate "$window"
xdotool mousemove --window "$window" 20 20 click 1
# shellcheck disable=SC2016 # expanded by the check's own shell
offered='c="$(xdotool search --onlyvisible --pid "$1" | grep -vx "$2" | head -n1)" &&
  xprop -id "$c" _NET_WM_ALLOWED_ACTIONS | grep -q _NET_WM_ACTION_ && echo "$c"'
if ! chooser="$(x_wait --alive "$game_pid" -- sh -c "$offered" sh "$game_pid" "$window")"; then
  echo "FAIL: the level chooser did not appear"
  cat "$work/game.log"
  exit 1
fi

# A property's value as xprop prints it, quotes and all; empty when the
# window has none.
value() {
  xprop -id "$chooser" -notype "$1" 2>/dev/null | sed -n "s/^$1 = //p"
}
net_name="$(value _NET_WM_NAME)"
wm_name="$(value WM_NAME)"
actions="$(value _NET_WM_ALLOWED_ACTIONS)"
echo "_NET_WM_NAME: ${net_name:-(none)}"
echo "WM_NAME: ${wm_name:-(none)}"
echo "_NET_WM_ALLOWED_ACTIONS: $actions"
failures=0
for name in "$net_name" "$wm_name"; do
  if [[ -n "$name" && "$name" != '""' ]]; then
    echo "WRONG: the title bar reads $name; it should read nothing"
    failures=$((failures + 1))
  fi
done
if [[ "$actions" != *_NET_WM_ACTION_CLOSE* ]]; then
  echo "WRONG: the chooser cannot be closed from its title bar"
  failures=$((failures + 1))
fi
for action in MINIMIZE MAXIMIZE_HORZ MAXIMIZE_VERT RESIZE FULLSCREEN; do
  if [[ "$actions" == *"_NET_WM_ACTION_$action"* ]]; then
    echo "WRONG: the window manager offers $action"
    failures=$((failures + 1))
  fi
done
if ((failures > 0)); then
  echo "FAIL"
  exit 1
fi
echo "PASS"
