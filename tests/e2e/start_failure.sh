#!/usr/bin/env bash
# A start that fails in the launcher, as from the menu on a real display: the
# player's data folder cannot be made. The reason must come up in a box on the
# screen (a menu shows no terminal), stay until the player closes it, and the
# start then end with status 1 and the same line on the error output.
# Usage: start_failure.sh BUILD_DIR [SCREENSHOT.png]
set -euo pipefail
build="$(realpath "$1")"
shot="${2:-}"
for tool in Xvfb openbox xdotool xprop; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done
work="$(mktemp -d)"
chmod 755 "$work"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
launcher="$(find "$work/prefix" -type f -name cratory -perm -u+x)"
mkdir -p "$work/locked"
chmod 555 "$work/locked"
as_player=()
if [[ "$(id -u)" == 0 ]]; then
  as_player=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi

exec 3>"$work/displayfd"
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 1200); do [[ -s "$work/displayfd" ]] && break; sleep 0.05; done
DISPLAY=":$(head -n1 "$work/displayfd")"
export DISPLAY
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
# The window manager is up once it has named itself on the root window.
for _ in $(seq 600); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done

(cd / && env -i PATH=/usr/bin:/bin DISPLAY="$DISPLAY" HOME="$work" XDG_DATA_HOME="$work/locked" \
  LANG=C.UTF-8 "${as_player[@]}" sh "$launcher") >"$work/out" 2>"$work/err" &
start_pid=$!
pids+=("$start_pid")
box=""
for _ in $(seq 600); do
  box="$(xdotool search --onlyvisible --name '^Cratory$' 2>/dev/null | head -n1 || true)"
  [[ -n "$box" ]] && break
  sleep 0.1
done
if [[ -z "$box" ]]; then
  cat "$work/err"
  echo "FAIL: no box came up for the failed start"
  exit 1
fi
# The box waits for the player: the start has not ended yet.
if ! kill -0 "$start_pid" 2>/dev/null; then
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
xdotool windowactivate --sync "$box"
xdotool key --clearmodifiers Return
rc=0
wait "$start_pid" || rc=$?
expected="cratory: cannot make the game's folder $work/locked/cratory: Permission denied"
if [[ "$rc" != 1 ]] || [[ "$(cat "$work/err")" != "$expected" ]]; then
  echo "FAIL: exit $rc, error output:"
  cat "$work/err"
  echo "expected exit 1 and: $expected"
  exit 1
fi
echo "PASS: the failed start was shown in a box and reported on the error output"
