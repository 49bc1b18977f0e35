#!/usr/bin/env bash
# Starts the real program under Xvfb with a window manager, plays level 1 to
# the end with real key presses, quits with the toolbar button and checks the
# settings file the game wrote.
# Usage: play_level1.sh PATH/TO/Cratory SOUND_DIR VERSION
set -euo pipefail
game="$(realpath "$1")"
sounds="$(realpath "$2")"
version="$3"
source "$(dirname "$0")/private_display.sh"
need xdotool
start_display openbox

mkdir -p "$work/play/sound"
cp "$sounds"/*.wav "$work/play/sound/" 2>/dev/null || true
start_game "$game" "$work/play"
window="$(main_window "$version")"
activate "$window"
# The keys queue in the X server and reach the game in order.
for key in Down Up Left Left Right Up Up Down Right Right; do
  xdotool key --clearmodifiers "$key"
done

# The result box: read its caption, then Enter closes it.
box="$(window --name '^Cratory$')"
record_while_open="$(cat "$work/play/Cratory.ini" 2>/dev/null || true)"
activate "$box"
xdotool key --clearmodifiers Return
# shellcheck disable=SC2016 # expanded by the check's own shell
if ! x_wait --alive "$game_pid" -- sh -c '! xdotool search --onlyvisible --name "^Cratory\$" | grep -qx "$1"' \
  sh "$box" >/dev/null; then
  echo "FAIL: the result box did not close on Enter"
  exit 1
fi

# Quit with the toolbar's last button, a real click. The result box must
# have been the only one: another box of the game (an error loading the next
# level, say) would be modal, keep the click from the main window, and show.
activate "$window"
xdotool mousemove --window "$window" 370 20 click 1
status=0
other="$(x_wait --alive "$game_pid" -- xdotool search --onlyvisible --name '^Cratory$' 2>/dev/null)" || status=$?
if ((status == 0)); then
  echo "FAIL: another box after the result box: $(xdotool getwindowname "$(head -n1 <<<"$other")")"
  exit 1
fi
if ((status != 1)); then
  echo "FAIL: the game did not end after the quit button"
  exit 1
fi
wait "$game_pid" || true

ini="$(tr -d '\r' <"$work/play/Cratory.ini")"
echo "$ini"
expect() {
  if ! grep -qx "$1" <<<"$ini"; then
    echo "FAIL: Cratory.ini lacks '$1'"
    exit 1
  fi
}
expect "box1=10"
expect "lastscore=2"
expect "sound=1"
if ! grep -q "box1=10" <<<"$record_while_open"; then
  echo "FAIL: the record was not on disk while the result was shown"
  exit 1
fi
if grep -qi "alsa\|error" "$work/game.log"; then
  echo "FAIL: the game printed errors:"
  cat "$work/game.log"
  exit 1
fi
echo "PASS"
