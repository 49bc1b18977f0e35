#!/usr/bin/env bash
# The program's command line, run as a terminal user runs it: --help and
# --version answer with or without a display and start nothing; without a
# display the game says so in one line and exits 1, not with Qt's abort.
# Usage: command_line.sh PATH/TO/Cratory VERSION
set -uo pipefail
program="$(realpath "$1")"
version="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# run NAME STATUS EXPECTED-OUTPUT-FILE env-assignments... -- arguments...
# Output is standard output and error together, compared whole.
run() {
  local name="$1" status="$2" expected="$3"
  shift 3
  local env=()
  while [[ $# -gt 0 && "$1" != -- ]]; do env+=("$1"); shift; done
  shift
  local rc=0
  (cd "$work" && env -i PATH=/usr/bin:/bin HOME="$work" "${env[@]}" "$program" "$@") \
    >"$work/out" 2>&1 || rc=$?
  if [[ "$rc" != "$status" ]] || ! diff -u "$expected" "$work/out" >"$work/diff"; then
    echo "FAIL: $name: exit $rc (expected $status), output:"
    cat "$work/out"
    echo "difference from the expected output:"
    cat "$work/diff"
    failures=$((failures + 1))
  else
    echo "ok: $name"
  fi
}

echo "Cratory $version" >"$work/version"
no_display="$work/no-display"
echo "cratory: no display to open the game window on: DISPLAY and WAYLAND_DISPLAY are unset" \
  >"$no_display"
# A display number nothing listens on: the options must not try to reach it.
gone=":$((200 + RANDOM % 500))"
while [[ -e "/tmp/.X11-unix/X${gone#:}" ]]; do gone=":$((200 + RANDOM % 500))"; done

for option in --version -v; do
  run "$option without a display" 0 "$work/version" -- "$option"
  run "$option with a display set" 0 "$work/version" "DISPLAY=$gone" -- "$option"
done
# The usage names both options and the manual page, and nothing else is said.
(cd "$work" && env -i "$program" --help) >"$work/help" 2>&1
if ! grep -q '^Usage: cratory \[--help | --version\]$' "$work/help" ||
  ! grep -q -- '--version  show the version and exit' "$work/help" ||
  ! grep -q 'cratory(6)' "$work/help"; then
  echo "FAIL: --help prints no usage:"
  cat "$work/help"
  failures=$((failures + 1))
fi
for option in --help -h; do
  run "$option without a display" 0 "$work/help" -- "$option"
  run "$option with a display set" 0 "$work/help" "DISPLAY=$gone" -- "$option"
done
run "--version after other arguments" 0 "$work/version" -- -style fusion --version

run "no display at all" 1 "$no_display" --
echo "cratory: no display to open the game window on (could not connect to display $gone)" \
  >"$work/unreachable"
run "a display that does not answer" 1 "$work/unreachable" "DISPLAY=$gone" --
echo "cratory: no display to open the game window on (Could not find the Qt platform plugin \"none\" in \"\")" \
  >"$work/no-platform"
run "a platform that does not exist" 1 "$work/no-platform" QT_QPA_PLATFORM=none --
# The game wrote nothing where it was started.
if [[ -e "$work/Cratory.ini" ]]; then
  echo "FAIL: a run that opened no window wrote Cratory.ini"
  failures=$((failures + 1))
fi
((failures == 0))
