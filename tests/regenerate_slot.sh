#!/usr/bin/env bash
# Replaces one level of a copy of the set and checks that nothing else moved:
# every other level block and solution line is as it was, the new line is
# marked fewest moves, and solving the new level afresh gives that many moves.
# Usage: regenerate_slot.sh CRATORY-GENERATE CRATORY-LEVELS LEVELS.txt SOLUTIONS.txt SLOT
set -euo pipefail
generate="$1" levels_tool="$2" levels="$3" solutions="$4" slot="$5"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$levels" "$work/levels.txt"
cp "$solutions" "$work/solutions.txt"
"$generate" slot "$slot" --seed 7 "$work/levels.txt" "$work/solutions.txt"

# The levels file cut into blocks, one line per level: its name and rows.
blocks() {
  awk '/^BOX[0-9]+$/ { if (name) print name, rows; name = $0; rows = ""; n = 14; next }
       n > 0 { rows = rows $0; n-- }
       END { print name, rows }' "$1"
}
diff <(blocks "$levels" | grep -v "^BOX$slot ") <(blocks "$work/levels.txt" | grep -v "^BOX$slot ")
if [[ "$(blocks "$levels" | grep "^BOX$slot ")" == "$(blocks "$work/levels.txt" | grep "^BOX$slot ")" ]]; then
  echo "level $slot was not replaced"
  exit 1
fi
diff <(grep -v "^$slot	" "$solutions") <(grep -v "^$slot	" "$work/solutions.txt")
line="$(grep "^$slot	" "$work/solutions.txt")"
[[ "$line" == *"	moves" ]] || { echo "not marked fewest moves: $line"; exit 1; }
keys="$(cut -f2 <<<"$line")"

awk -v name="BOX$slot" '$0 == name { n = 14; next } n > 0 { print; n-- }' \
  "$work/levels.txt" > "$work/level.txt"
solved="$("$levels_tool" solve "$work/level.txt")"
grep -q "^moves ${#keys}, pushes [0-9]*, optimal in moves$" <<<"$solved" ||
  { echo "stored ${#keys} moves, but solving again gives: $solved"; exit 1; }
echo "level $slot replaced: ${#keys} moves, proven"
