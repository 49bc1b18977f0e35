#!/usr/bin/env bash
# Installs what building and playing need, builds the game alone (the package
# preset: no tests, benchmarks or tools) and starts it from play/, a folder
# that holds the sounds and where the game keeps Cratory.ini.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "Cratory needs a graphical display (DISPLAY or WAYLAND_DISPLAY is not set)." >&2
  exit 1
fi
bash scripts/install-deps.sh play
cmake --preset package >/dev/null
cmake --build --preset package --target Cratory
mkdir -p play/sound
cp -u resources/sounds/*.wav play/sound/
cd play
exec ../build/package/app/Cratory
