#!/usr/bin/env bash
# Remakes levels 2 to 100 and every solution from the recorded seed, keeping
# level 1 as it stands, replaces every level whose fewest moves could not be
# proven by one whose can, replays the replacements, swaps and hand-made
# levels recorded in resources/levels/replacements.txt, checks the whole set,
# prints the figures the set is held to and draws the contact sheet. Fails
# when the set misses a figure.
# Usage: scripts/make-levels.sh [seed]      (long: every solution is proven)
set -euo pipefail
cd "$(dirname "$0")/.."
seed="${1:-1}"
build=build/levels
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCRATORY_UI=OFF -DCRATORY_BENCH=OFF >/dev/null
nice -n 10 cmake --build "$build" -j1 --target cratory-generate cratory-levels
out="$build/levels-out"
mkdir -p "$out"
nice -n 15 "$build/tools/cratory-generate" --seed "$seed" \
  resources/levels/levels.txt resources/levels/solutions.txt | tee "$out/figures.tsv"
# A level whose proof is out of reach gives way to a new one for its slot,
# with as many boxes, that keeps the set's figures; in order, so that each
# new floor is compared with the ones before it.
while read -r n; do
  nice -n 15 "$build/tools/cratory-generate" slot "$n" --seed "$((seed + 1))" \
    resources/levels/levels.txt resources/levels/solutions.txt </dev/null | tail -n 1 |
    tee -a "$out/figures.tsv"
done < <(awk -F'\t' '/^[0-9]/ && $3 != "moves" { print $1 }' resources/levels/solutions.txt)
# Then every replacement and swap made since, in the order made, and the
# levels drawn by hand, which are their own source (handmade.txt).
while read -r -a args; do
  case "${args[0]}" in
    slot | swap)
      nice -n 15 "$build/tools/cratory-generate" "${args[@]}" \
        resources/levels/levels.txt resources/levels/solutions.txt | tail -n 1 |
        tee -a "$out/figures.tsv"
      ;;
    place)
      python3 tools/place_level.py "${args[1]}" resources/levels/handmade.txt \
        resources/levels/levels.txt resources/levels/solutions.txt | tee -a "$out/figures.tsv"
      ;;
    *)
      echo "replacements.txt: not a slot, swap or place command: ${args[*]}" >&2
      exit 1
      ;;
  esac
done < <(grep -v -e '^#' -e '^[[:space:]]*$' resources/levels/replacements.txt || true)
# The levels are compiled into the tool: rebuild it before checking them.
nice -n 10 cmake --build "$build" -j1 --target cratory-levels
"$build/tools/cratory-levels" check resources/levels/solutions.txt
python3 tools/contact_sheet.py resources/levels/levels.txt "$out/levels.png" 12
echo "contact sheet: $out/levels.png"
nice -n 15 "$build/tools/cratory-generate" report \
  resources/levels/levels.txt resources/levels/solutions.txt | tee "$out/set-figures.tsv"
# A generated level's comment says its class as just measured; a level
# drawn by hand keeps the idea written with it.
python3 tools/place_level.py notes "$out/set-figures.tsv" resources/levels/levels.txt
