# shellcheck shell=bash
# Sourced by the tests that run the real program on a screen of their own: a
# private X server (Xvfb) and a window manager, each ended with the script,
# and a scratch folder $work removed then. The waits end as soon as what they
# wait for is there; their limits only end a hung run.
#
# Gives: need TOOL... (skips the test, status 77, without one), start_display
# WINDOW_MANAGER, start_game GAME FOLDER (in the background; its process id
# in $game_pid), main_window VERSION (its window id, once shown), and $work
# and $pids (processes killed at the end).

need() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "SKIP: $tool is not installed"
      exit 77
    fi
  done
}

work="$(mktemp -d)"
pids=()
cleanup() {
  # Last started, first ended; killed outright, as fluxbox may deadlock in its
  # own handler of a polite request to end.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill -9 "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# The window manager's settings go here, not into the user's home.
export HOME="$work"

# Xvfb on the first free display, which it names itself, then the window
# manager once it has named itself on the root window.
start_display() {
  need Xvfb xprop "$1"
  exec 3>"$work/displayfd"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  pids+=("$!")
  exec 3>&-
  for _ in $(seq 1200); do [[ -s "$work/displayfd" ]] && break; sleep 0.05; done
  DISPLAY=":$(head -n1 "$work/displayfd")"
  export DISPLAY
  # A window manager that ends at its own start is started again, twice at
  # most: what is tested is the game under a window manager, not the
  # manager's start (a sanitizer run once failed here in 0.4 s, before the
  # game could have shown a window).
  local wm attempt
  for attempt in 1 2 3; do
    "$1" >"$work/wm.log" 2>&1 &
    wm=$!
    pids+=("$wm")
    for _ in $(seq 600); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return 0
      kill -0 "$wm" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$wm" 2>/dev/null; then return 0; fi
    echo "$1 ended at start (attempt $attempt):"
    cat "$work/wm.log"
  done
  echo "FAIL: $1 ended at start three times"
  exit 1
}

start_game() {
  (cd "$2" && exec "$1") >"$work/game.log" 2>&1 &
  game_pid=$!
  pids+=("$game_pid")
}

# The main window's id, by its caption; fails the test if it never shows.
main_window() {
  local window="" caption="^Cratory V${1//./\\.}\$"
  for _ in $(seq 600); do
    window="$(xdotool search --onlyvisible --name "$caption" 2>/dev/null | head -n1 || true)"
    [[ -n "$window" ]] && break
    sleep 0.1
  done
  if [[ -z "$window" ]]; then
    echo "FAIL: the main window did not appear" >&2
    cat "$work/game.log" >&2
    exit 1
  fi
  echo "$window"
}
