#!/usr/bin/env bash
# A player who only listens: the real program on Xvfb, with Qt's
# accessibility on as a screen reader turns it on, in a private D-Bus
# session with its own accessibility bus (at-spi2-core). listening_player.py
# plays level 1 and a later level from what AT-SPI shows alone, checking
# every board it reads against the rules.
# Usage: listening_player.sh PATH/TO/Cratory PATH/TO/cratory-levels SOLUTIONS LATER_LEVEL VERSION
set -euo pipefail
here="$(dirname "$(realpath "$0")")"
game="$(realpath "$1")"
levels="$(realpath "$2")"
solutions="$(realpath "$3")"
later="$4"
version="$5"
source "$here/private_display.sh"

# The system's Python, which has the AT-SPI bindings Debian packages.
python=/usr/bin/python3
if ! "$python" -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null; then
  echo "SKIP: the AT-SPI bindings for Python (gir1.2-atspi-2.0, python3-gi) are not installed"
  exit 77
fi
start_session_bus
start_display openbox
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

# Plays one level: the settings file makes it the level shown at start.
listen() {
  local level="$1"
  shift
  rm -rf "$work/play"
  mkdir -p "$work/play"
  printf '[score]\r\nlastscore=%s\r\n[sound]\r\nsound=0\r\n' "$level" >"$work/play/Cratory.ini"
  start_game "$game" "$work/play"
  activate "$(main_window "$version")"
  local status=0
  "$python" "$here/listening_player.py" "$levels" "$solutions" "$level" "$@" || status=$?
  kill "$game_pid" 2>/dev/null || true
  wait "$game_pid" 2>/dev/null || true
  if ((status != 0)); then
    echo "the game said:"
    cat "$work/game.log"
    exit "$status"
  fi
}

listen 1 2
listen "$later"
echo "PASS"
