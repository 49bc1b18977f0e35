#!/usr/bin/env bash
# Remakes levels 2 to 100 and every solution from the recorded seed, keeping
# level 1 as it stands, then checks the whole set and draws the contact sheet.
# Usage: scripts/make-levels.sh [seed]      (takes a few minutes on one core)
set -euo pipefail
cd "$(dirname "$0")/.."
seed="${1:-1}"
build=build/levels
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCRATORY_UI=OFF -DCRATORY_BENCH=OFF >/dev/null
nice -n 10 cmake --build "$build" -j1 --target cratory-generate
mkdir -p "$build/levels-out"
nice -n 10 "$build/tools/cratory-generate" --seed "$seed" \
  resources/levels/levels.txt resources/levels/solutions.txt | tee "$build/levels-out/figures.tsv"
nice -n 10 cmake --build "$build" -j1 --target cratory-levels
"$build/tools/cratory-levels" check resources/levels/solutions.txt
python3 tools/contact_sheet.py resources/levels/levels.txt "$build/levels-out/levels.png" 12
echo "contact sheet: $build/levels-out/levels.png"
