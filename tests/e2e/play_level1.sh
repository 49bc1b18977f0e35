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
xdotool windowactivate --sync "$window"
sleep 0.3

for key in Down Up Left Left Right Up Up Down Right Right; do
  xdotool key --clearmodifiers "$key"
  sleep 0.05
done

# The result box: read its caption, then Enter closes it.
box=""
for _ in $(seq 600); do
  box="$(xdotool search --onlyvisible --name '^Cratory$' 2>/dev/null | head -n1 || true)"
  [[ -n "$box" ]] && break
  sleep 0.1
done
if [[ -z "$box" ]]; then
  echo "FAIL: no result message after solving level 1"
  exit 1
fi
record_while_open="$(cat "$work/play/Cratory.ini" 2>/dev/null || true)"
xdotool windowactivate --sync "$box" key Return
# The waits below end as soon as what they wait for happens; their limits are
# only there to end a hung run, far beyond what a busy machine needs.
for _ in $(seq 600); do
  xdotool search --onlyvisible --name '^Cratory$' 2>/dev/null | grep -x "$box" >/dev/null || break
  sleep 0.1
done

# Quit with the toolbar's last button, a real click. The result box must
# have been the only one: another box of the game (an error loading the next
# level, say) would be modal, keep the click from the main window, and show.
xdotool windowactivate --sync "$window"
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --window "$window" 370 20 click 1
for _ in $(seq 600); do
  kill -0 "$game_pid" 2>/dev/null || break
  other="$(xdotool search --onlyvisible --name '^Cratory$' 2>/dev/null | head -n1 || true)"
  if [[ -n "$other" ]]; then
    echo "FAIL: another box after the result box: $(xdotool getwindowname "$other")"
    exit 1
  fi
  sleep 0.1
done
if kill -0 "$game_pid" 2>/dev/null; then
  echo "FAIL: the game did not end after the quit button"
  exit 1
fi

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
