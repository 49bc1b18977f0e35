#!/usr/bin/env bash
# A player who only listens: the real program on Xvfb, with Qt's
# accessibility on as a screen reader turns it on, in a private D-Bus
# session with its own accessibility bus (at-spi2-core). listening_player.py
# plays level 1 and a later level from what AT-SPI shows alone, checking
# every board it reads against the rules.
# Usage: listening_player.sh PATH/TO/Cratory PATH/TO/cratory-levels SOLUTIONS LATER_LEVEL
set -euo pipefail
here="$(dirname "$(realpath "$0")")"
game="$(realpath "$1")"
levels="$(realpath "$2")"
solutions="$(realpath "$3")"
later="$4"

# The system's Python, which has the AT-SPI bindings Debian packages.
python=/usr/bin/python3
launcher=/usr/libexec/at-spi-bus-launcher
for tool in Xvfb openbox xdotool xprop dbus-run-session dbus-send "$launcher" "$python"; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done
if ! "$python" -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null; then
  echo "SKIP: the AT-SPI bindings for Python (gir1.2-atspi-2.0, python3-gi) are not installed"
  exit 77
fi

# Everything below runs inside a D-Bus session of its own, with the
# accessibility bus that session starts, whatever bus the caller's has.
unset AT_SPI_BUS_ADDRESS
if [[ -z "${CRATORY_LISTENING_SESSION:-}" ]]; then
  exec env CRATORY_LISTENING_SESSION=1 dbus-run-session -- bash "$0" "$@"
fi

work="$(mktemp -d)"
chmod 700 "$work"
export XDG_RUNTIME_DIR="$work"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

exec 3>"$work/displayfd"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
# Xvfb writes its display number once it accepts clients; the limit only ends
# a hung start.
for _ in $(seq 1200); do [[ -s "$work/displayfd" ]] && break; sleep 0.05; done
DISPLAY=":$(head -n1 "$work/displayfd")"
export DISPLAY
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
# The window manager is up once it has named itself on the root window.
for _ in $(seq 1200); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done

# The accessibility bus is up once it answers with its address.
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null

# Plays one level: the settings file makes it the level shown at start.
listen() {
  local level="$1"
  shift
  rm -rf "$work/play"
  mkdir -p "$work/play"
  printf '[score]\r\nlastscore=%s\r\n[sound]\r\nsound=0\r\n' "$level" >"$work/play/Cratory.ini"
  (cd "$work/play" && QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 exec "$game") >"$work/game.log" 2>&1 &
  local game_pid=$!
  pids+=("$game_pid")
  local window
  window="$(xdotool search --sync --onlyvisible --name '^Cratory V3\.0\.7$' | head -n1)"
  xdotool windowactivate --sync "$window"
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
