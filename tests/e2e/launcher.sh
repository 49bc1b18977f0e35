#!/usr/bin/env bash
# The menu launcher, run from an install of the build into a fresh prefix with
# a stand-in for the game that reports the folder it was started in. Checks
# where the game's folder goes with and without HOME and XDG_DATA_HOME, that a
# player without a home folder is told so instead of the game writing under /,
# that every failed start is also shown in a box, and that --help and
# --version reach the program without a folder being made.
# Usage: launcher.sh BUILD_DIR
set -euo pipefail
build="$(realpath "$1")"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
cmake --install "$build" --prefix "$work" >/dev/null
launcher="$(find "$work" -type f -name cratory -perm -u+x)"
program="$(find "$work" -type f -name Cratory)"
mkdir -p "$work/stubs"
cat >"$program" <<'EOF'
#!/bin/sh
case "$1" in
  --version | --help | -v | -h) echo "answered $*"; exit 0 ;;
  # The box that shows a failed start, as asked for by the launcher.
  --show-start-failure) echo "$2" >"$BOX_LOG"; exit 1 ;;
esac
echo "started in $(pwd)"
EOF
# The password database as this test sets it: FAKE_HOME for the caller's id.
cat >"$work/stubs/getent" <<'EOF'
#!/bin/sh
[ "$1" = passwd ] && [ "$2" = "$(id -u)" ] && [ -n "$FAKE_HOME" ] || exit 2
echo "player:x:$2:$2:Player:$FAKE_HOME:/bin/sh"
EOF
chmod 755 "$program" "$launcher" "$work/stubs/getent"
mkdir -p "$work/home" "$work/other" "$work/xdg"
# As root a faulty launcher could create folders anywhere: run it unprivileged.
as_player=()
if [[ "$(id -u)" == 0 ]]; then
  chown -R 65534:65534 "$work"
  as_player=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi

failures=0
# expect NAME EXPECTED-OUTPUT-PATTERN EXPECTED-STATUS env-assignments... [-- arguments...]
expect() {
  local name="$1" pattern="$2" status="$3"
  shift 3
  local env=()
  while [[ $# -gt 0 && "$1" != -- ]]; do env+=("$1"); shift; done
  [[ $# -gt 0 ]] && shift
  local out rc=0
  out="$(cd "$work" && env -i "${env[@]}" "${as_player[@]}" sh "$launcher" "$@" 2>&1)" || rc=$?
  if [[ "$rc" != "$status" ]] || ! grep -qE -- "$pattern" <<<"$out"; then
    echo "FAIL: $name: exit $rc, output:"
    echo "$out"
    failures=$((failures + 1))
  else
    echo "ok: $name"
  fi
}

box="$work/box.log"
stubbed="PATH=$work/stubs:$PATH"
boxed="BOX_LOG=$box"
expect "no HOME: the home folder from the password database" \
  "^started in $work/home/.local/share/cratory\$" 0 "$stubbed" "FAKE_HOME=$work/home"
[[ -f "$work/home/.local/share/cratory/sound/move.wav" ]] || {
  echo "FAIL: the sounds were not copied"
  failures=$((failures + 1))
}
expect "XDG_DATA_HOME wins" "^started in $work/xdg/cratory\$" 0 \
  "$stubbed" "XDG_DATA_HOME=$work/xdg" "HOME=$work/other"
expect "HOME without XDG_DATA_HOME" "^started in $work/other/.local/share/cratory\$" 0 \
  "$stubbed" "HOME=$work/other" "FAKE_HOME=$work/home"
expect "a relative XDG_DATA_HOME is no data folder" \
  "^started in $work/other/.local/share/cratory\$" 0 "$stubbed" "XDG_DATA_HOME=xdg" \
  "HOME=$work/other"
# shown_in_box WHAT PATTERN: the failure just reported was also handed to the
# program for its box.
shown_in_box() {
  if [[ ! -f "$box" ]] || ! grep -qE -- "$2" "$box"; then
    echo "FAIL: $1 was not shown in a box: $(cat "$box" 2>/dev/null || echo nothing asked)"
    failures=$((failures + 1))
  fi
  rm -f "$box"
}
expect "no HOME and no entry in the password database" \
  "^cratory: user .* has no home folder, so there is nowhere to keep the settings; set HOME or XDG_DATA_HOME\$" \
  1 "$stubbed" "$boxed"
shown_in_box "no home folder" "^user .* has no home folder, so there is nowhere to keep the settings"
expect "a home folder that does not exist" \
  "has no home folder \\($work/gone does not exist\\)" 1 "$stubbed" "FAKE_HOME=$work/gone" "$boxed"
[[ ! -e "$work/gone" ]] || {
  echo "FAIL: the missing home folder was created"
  failures=$((failures + 1))
}
shown_in_box "a missing home folder" "$work/gone does not exist"

# A data folder the player may not write in, and a sound folder made but
# locked: the tools' reasons reach the player.
mkdir -p "$work/locked" "$work/nosound/cratory/sound"
chmod 555 "$work/locked" "$work/nosound/cratory/sound"
expect "the game's folder cannot be made" \
  "^cratory: cannot make the game's folder $work/locked/cratory: Permission denied\$" 1 \
  "$stubbed" "XDG_DATA_HOME=$work/locked" "$boxed"
shown_in_box "a folder that cannot be made" "^cannot make the game's folder $work/locked/cratory: Permission denied\$"
expect "the sounds cannot be copied" \
  "^cratory: cannot copy the sounds into $work/nosound/cratory/sound: Permission denied\$" 1 \
  "$stubbed" "XDG_DATA_HOME=$work/nosound" "$boxed"
shown_in_box "sounds that cannot be copied" "^cannot copy the sounds into $work/nosound/cratory/sound"

# --help and --version are answered without a home folder (which would fail
# the start, as above) or a display.
for option in --version --help -v -h; do
  expect "$option needs no folder" "^answered $option\$" 0 "$stubbed" "$boxed" -- "$option"
done
expect "--version after other arguments" "^answered --version\$" 0 "$stubbed" "$boxed" -- x --version
[[ ! -e "$box" ]] || {
  echo "FAIL: --help or --version showed a box"
  failures=$((failures + 1))
}

# The real password database, for a user whose home folder does not exist.
if [[ "$(id -u)" == 0 ]]; then
  out="$(cd / && env -i PATH="$PATH" "${as_player[@]}" sh "$launcher" 2>&1)" &&
    rc=0 || rc=$?
  home="$(getent passwd 65534 | cut -d: -f6)"
  if [[ -d "$home" ]]; then
    echo "skipped: user 65534 has a home folder here ($home)"
  elif [[ "$rc" != 1 ]] || ! grep -qF "has no home folder ($home does not exist)" <<<"$out"; then
    echo "FAIL: user 65534 with the real database: exit $rc, output:"
    echo "$out"
    failures=$((failures + 1))
  else
    echo "ok: the real database, user 65534 ($home)"
  fi
fi

((failures == 0))
