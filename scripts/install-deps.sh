#!/usr/bin/env bash
# Installs the Debian packages that are missing for a purpose:
#   install-deps.sh play      building and playing the game (the default)
#   install-deps.sh test      that, plus the tools the tests, benchmarks, fuzzing
#                             and the package checks need
# Safe to run again: it only calls apt-get when something is missing. Without
# root it uses sudo; with neither it names the packages and stops.
set -euo pipefail
purpose="${1:-play}"

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev
  libpulse-dev libsndfile1-dev libxcb1-dev
  fonts-wqy-microhei qt6-translations-l10n
)
case "$purpose" in
  play) ;;
  test)
    packages+=(
      git clang clang-format clang-tidy libclang-rt-dev shellcheck
      libgtest-dev libgmock-dev libbenchmark-dev libxcb-damage0-dev libxcb-xtest0-dev
      xvfb xauth openbox fluxbox xdotool imagemagick x11-utils
      dbus-daemon dbus-bin at-spi2-core python3-gi gir1.2-atspi-2.0
      pulseaudio pulseaudio-utils sox
      dpkg-dev lintian desktop-file-utils appstream man-db librsvg2-bin
    )
    ;;
  *)
    echo "usage: install-deps.sh [play|test]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep 'install ok installed' >/dev/null; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
  if ! command -v sudo >/dev/null; then
    echo "Missing Debian packages; as root run: apt-get install ${missing[*]}" >&2
    exit 1
  fi
  sudo_cmd=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -q --no-install-recommends "${missing[@]}"
