#!/usr/bin/env bash
# Installs the package with apt as a player would, starts the game from its
# menu entry as an ordinary user under Xvfb (its window must carry the entry's
# class and the theme's icon at every size), quits it, removes the package with
# apt and checks that nothing of it is left on the system.
# Usage: install_remove.sh PATH/TO/cratory_VERSION_ARCH.deb [SCREENSHOT.png]
# Needs root, and changes the system while it runs; it skips (exit 77) when
# cratory is installed already, so it never takes away a player's copy.
set -euo pipefail
deb="$(realpath "$1")"
shot="${2:-}"
if [[ $(id -u) -ne 0 ]]; then
  echo "SKIP: installing a package needs root"
  exit 77
fi
source "$(dirname "$0")/../e2e/private_display.sh"
need apt-get setpriv
if dpkg-query -W -f='${Status}' cratory 2>/dev/null | grep 'install ok installed' >/dev/null; then
  echo "SKIP: cratory is installed on this system already"
  exit 77
fi

# The player (uid 65534) goes through the scratch folder to its home there.
chmod 755 "$work"

# Everything on the system outside the places that change on their own (an X
# server, this one or another, writes its keymap into /var/lib/xkb for a moment).
snapshot() {
  find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /run -o -path /tmp \
    -o -path /var/tmp -o -path /var/log -o -path /var/cache -o -path /var/lib/apt \
    -o -path /var/lib/xkb \
    -o -path /root -o -path /home -o -path /work -o -path "$work" \) -prune -o -print | sort
}
snapshot >"$work/before"

export DEBIAN_FRONTEND=noninteractive
# A run that fails half-way still takes the package away again: left
# installed, it would change the system and make every later run skip.
installed=""
trap 'cleanup; if [[ -n "$installed" ]]; then apt-get remove -y -q cratory >/dev/null 2>&1 || true; fi' EXIT
installed=yes
apt-get install -y -q --no-install-recommends "$deb" >"$work/apt-install.log" 2>&1 || {
  cat "$work/apt-install.log"
  echo "FAIL: apt-get install"
  exit 1
}

# The menu entry's command, run by an ordinary user (uid 65534) with a home of
# its own: the game must come up in that user's data folder.
desktop=/usr/share/applications/org.cratory.Cratory.desktop
command="$(sed -n 's/^Exec=//p' "$desktop")"
home="$work/home"
mkdir -p "$home"
chown 65534:65534 "$home"

start_display openbox

# The Exec line is split into its words, as a launcher splits it.
# shellcheck disable=SC2086
setpriv --reuid=65534 --regid=65534 --clear-groups \
  env -i HOME="$home" DISPLAY="$DISPLAY" LANG=C.UTF-8 PATH=/usr/local/bin:/usr/bin:/bin:/usr/games \
  $command >"$work/game.log" 2>&1 &
game_pid=$!
window="$(window --name '^Cratory V')" || {
  echo "FAIL: '$command' brought up no game window"
  exit 1
}
if [[ -n "$shot" ]]; then import -window root "$shot"; fi
# The window carries the menu entry's StartupWMClass, and the icon of the
# installed theme at the sizes a window's icon is drawn at, up to 64; the
# larger ones would only cost the start memory.
wm_class="$(sed -n 's/^StartupWMClass=//p' "$desktop")"
if ! xprop -id "$window" WM_CLASS | grep -qF "\"$wm_class\""; then
  xprop -id "$window" WM_CLASS
  echo "FAIL: the window's class does not name the menu entry's $wm_class"
  exit 1
fi
sizes=" $(xprop -len 100000000 -id "$window" _NET_WM_ICON | grep -o 'Icon ([0-9]* x' |
  tr -dc '0-9\n' | sort -n | uniq | tr '\n' ' ')"
for size in 16 22 24 32 48 64; do
  if [[ "$sizes" != *" $size "* ]]; then
    echo "FAIL: the window's icon comes at sizes$sizes, not the theme's 16 to 64"
    exit 1
  fi
done
if [[ "$sizes" == *" 128 "* || "$sizes" == *" 256 "* ]]; then
  echo "FAIL: the window carries icon sizes$sizes, larger than a window's icon is drawn"
  exit 1
fi
# --version with a display there answers all the same and opens nothing.
if [[ "$(setpriv --reuid=65534 --regid=65534 --clear-groups env -i DISPLAY="$DISPLAY" \
  PATH=/usr/bin:/bin:/usr/games cratory --version 2>&1)" != "Cratory $(dpkg-query -W -f='${Version}' cratory)" ]]; then
  echo "FAIL: cratory --version with a display"
  exit 1
fi
folder="$home/.local/share/cratory"
sounds=("$folder"/sound/*.wav)
if ((${#sounds[@]} != 6)) || [[ "$(stat -c %u "$folder")" != 65534 ]]; then
  ls -laR "$home"
  echo "FAIL: the player's folder $folder does not hold the six sounds"
  exit 1
fi
activate "$window"
xdotool mousemove --window "$window" 370 20 click 1
# The game's end is the event waited for; nothing on the screen passes.
status=0
x_wait --alive "$game_pid" -- false 2>/dev/null || status=$?
if ((status != 1)); then
  echo "FAIL: the game did not end after the quit button"
  exit 1
fi
if ! grep -q '^lastscore=1' "$folder/Cratory.ini" 2>/dev/null; then
  cat "$work/game.log"
  echo "FAIL: the game kept no Cratory.ini in $folder"
  exit 1
fi

installed=""
apt-get remove -y -q cratory >"$work/apt-remove.log" 2>&1 || {
  cat "$work/apt-remove.log"
  echo "FAIL: apt-get remove"
  exit 1
}
status="$(dpkg-query -W -f='${db:Status-Status}' cratory 2>/dev/null || echo not-installed)"
if [[ "$status" != not-installed ]]; then
  echo "FAIL: after removal dpkg still knows cratory as '$status'"
  exit 1
fi
snapshot >"$work/after"
if ! diff "$work/before" "$work/after" >"$work/left"; then
  echo "FAIL: the system differs after install and removal:"
  cat "$work/left"
  exit 1
fi
echo "PASS: installed, started from the menu entry in $folder, removed without a trace"
