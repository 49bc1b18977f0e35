#!/usr/bin/env bash
# Rebuilds the asset generator and rewrites resources/images, resources/icons
# and resources/sounds.
# Usage: scripts/make-assets.sh [build-dir]   (build/assets by default)
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build/assets}"
# The window embeds the pictures, so configuring needs them to exist; on a
# checkout without them, empty stand-ins do until the generator replaces them.
for f in black qiang diban ybox rbox boxok pushu1 pushu2 pushl1 pushl2 pushr1 pushr2 \
         pushd1 pushd2; do
  [ -e "resources/images/$f.bmp" ] || touch "resources/images/$f.bmp"
done
for f in tb0 tb1 tb2 tb3 tb4 tb5 tb6 tb7 mainicon; do
  [ -e "resources/images/$f.png" ] || touch "resources/images/$f.png"
done
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCRATORY_UI=ON -DCRATORY_BENCH=OFF
fi
nice -n 10 cmake --build "$dir" -j1 --target cratory-make-assets
"$dir/tools/assets/cratory-make-assets" resources
echo "Wrote resources/images, resources/icons and resources/sounds"
