# shellcheck shell=bash
# Sourced by the tests that run the real program on a screen of their own: a
# private X server (Xvfb), a window manager and, for those that need one, a
# D-Bus session with its accessibility bus; each is ended with the script, and
# a scratch folder $work removed then.
#
# Every wait ends on an event, never on the clock: Xvfb names its display on a
# pipe, the session bus its address, and what is on the screen is looked at
# again each time the X server reports a change (x_wait.py). Their limits only
# end a hung run.
#
# Gives: need TOOL... (skips the test, status 77, without one), start_display
# WINDOW_MANAGER, start_session_bus, start_game GAME FOLDER (in the background;
# its process id in $game_pid), x_wait [--alive PID]... -- CHECK..., window
# XDOTOOL_SEARCH_ARGS... (the first visible window that matches, once there),
# main_window VERSION, activate WINDOW, and $work. Every process started in
# the background is ended with the script.

need() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "SKIP: $tool is not installed"
      exit 77
    fi
  done
}

e2e="$(dirname "${BASH_SOURCE[0]}")"
work="$(mktemp -d)"
cleanup() {
  # Only this script's own processes still running: an ended one's number may
  # belong to another program by now. Last started, first ended; killed
  # outright, as fluxbox may deadlock in its own handler of a polite request
  # to end.
  local running
  mapfile -t running < <(jobs -p)
  for ((i = ${#running[@]} - 1; i >= 0; i--)); do kill -9 "${running[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# The window manager's settings go here, not into the user's home.
export HOME="$work"

x_wait() {
  /usr/bin/python3 "$e2e/x_wait.py" "$@"
}

# Xvfb on the first free display, which it names on a pipe once it takes
# clients (and ends unnamed if it fails), then the window manager.
start_display() {
  need Xvfb xprop xdotool /usr/bin/python3 "$1"
  mkfifo "$work/displayfd"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/displayfd" >"$work/xvfb.log" 2>&1 &
  local number=""
  read -r -t 90 number <"$work/displayfd" || true
  if [[ ! "$number" =~ ^[0-9]+$ ]]; then
    echo "FAIL: Xvfb did not start:"
    cat "$work/xvfb.log"
    exit 1
  fi
  DISPLAY=":$number"
  export DISPLAY
  # fluxbox hands its style's wallpaper to fbsetbg, which fails here and says
  # so in a message window (xmessage) that comes up whenever the busy machine
  # gets to it, over the game, taking the keyboard from it. The style's
  # background is left alone instead.
  if [[ "$1" == fluxbox ]]; then
    mkdir -p "$HOME/.fluxbox"
    echo "background: none" >"$HOME/.fluxbox/overlay"
  fi
  # The window manager is up once it has named itself on the root window,
  # except openbox: it names itself before it takes windows in, and a window
  # shown in between is never managed (the start failure box once stayed
  # unmapped for good that way, 2 runs in 28 under load). It runs its
  # --startup command once it takes them; that command marks the root window.
  local wm_command=("$1") up='xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
  if [[ "$1" == openbox ]]; then
    wm_command=(openbox --startup "xprop -root -f CRATORY_WM_UP 8s -set CRATORY_WM_UP up")
    up='xprop -root CRATORY_WM_UP | grep -q "\"up\""'
  fi
  # One that ends at its own start is started again, twice at most, with its
  # output shown: what is tested is the game under a window manager, not the
  # manager's start.
  local attempt status
  for attempt in 1 2 3; do
    "${wm_command[@]}" >"$work/wm.log" 2>&1 &
    wm=$!
    status=0
    x_wait --alive "$wm" -- sh -c "$up" || status=$?
    ((status == 0)) && return 0
    ((status == 1)) || exit 1
    echo "$1 ended at start (attempt $attempt):"
    cat "$work/wm.log"
  done
  echo "FAIL: $1 ended at start three times"
  exit 1
}

# A D-Bus session of the test's own, whatever bus the caller's has, with the
# accessibility bus it starts on demand; up once that bus has answered.
start_session_bus() {
  need dbus-daemon dbus-send /usr/libexec/at-spi-bus-launcher
  unset AT_SPI_BUS_ADDRESS
  export XDG_RUNTIME_DIR="$work"
  mkfifo "$work/bus"
  dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$work/bus" &
  local address=""
  read -r -t 90 address <"$work/bus" || true
  if [[ -z "$address" ]]; then
    echo "FAIL: the D-Bus session did not start"
    exit 1
  fi
  export DBUS_SESSION_BUS_ADDRESS="$address"
  # The reply waits as long as the accessibility bus takes to start; the limit
  # only ends a hung run.
  dbus-send --session --reply-timeout=90000 --print-reply --dest=org.a11y.Bus /org/a11y/bus \
    org.a11y.Bus.GetAddress >/dev/null
}

start_game() {
  (cd "$2" && exec "$1") >"$work/game.log" 2>&1 &
  game_pid=$!
}

# The first visible window xdotool finds with these arguments, once there;
# fails the test, with what the game said, if the game ($game_pid) ends first
# or nothing comes.
window() {
  local found
  if ! found="$(x_wait --alive "$game_pid" -- xdotool search --onlyvisible "$@")"; then
    echo "FAIL: no window for: $*" >&2
    cat "$work/game.log" >&2
    show_screen >&2
    exit 1
  fi
  head -n1 <<<"$found"
}

# What a failed wait saw: the window manager, and every window with its name.
show_screen() {
  if kill -0 "$wm" 2>/dev/null; then echo "the window manager runs"; else echo "the window manager has ended"; fi
  cat "$work/wm.log"
  xwininfo -root -tree 2>&1 | grep -v '^ *$'
}

# The main window's id, by its caption.
main_window() {
  window --name "^Cratory V${1//./\\.}\$"
}

# Gives the window the keyboard: done once the window manager names it the
# active window (xdotool's own wait gives up quietly after 15 s).
activate() {
  xdotool windowactivate "$1"
  # shellcheck disable=SC2016 # expanded by the check's own shell
  if ! x_wait -- sh -c '[ "$(xdotool getactivewindow)" = "$1" ]' sh "$1" >/dev/null; then
    echo "FAIL: window $1 did not become the active window" >&2
    show_screen >&2
    exit 1
  fi
}
