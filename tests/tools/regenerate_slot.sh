#!/usr/bin/env bash
# Replaces one level of a copy of the set and checks that nothing else moved:
# every other level block and solution line is as it was, the new line is
# marked fewest moves, and solving the new level afresh gives that many moves.
# The fewest pushes of the old and the new level, found afresh by the report,
# show that the replacement went the way asked: the boxes given by --boxes
# (else as many as before); given --least-pushes-per-box L, at least L pushes
# per box and at most Q of --most-pushes-per-box, whatever the old level had;
# else under --most-pushes-per-box Q at most Q pushes per box and fewer than
# the proven level had, otherwise more pushes than it; told --pushes-per-box P
# (a number some room of the seed reaches), at least P.
# Usage: regenerate_slot.sh CRATORY-GENERATE CRATORY-LEVELS LEVELS.txt SOLUTIONS.txt SLOT [OPTION VALUE]...
set -euo pipefail
generate="$1" levels_tool="$2" levels="$3" solutions="$4" slot="$5"
shift 5
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$levels" "$work/levels.txt"
cp "$solutions" "$work/solutions.txt"
"$generate" slot "$slot" --seed 7 "$@" "$work/levels.txt" "$work/solutions.txt"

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

# Boxes and fewest pushes of the slot's level, as the report finds them (it
# exits 1 when the set misses a figure, which does not matter here).
figures() {
  { "$generate" report "$1" "$2" || [[ $? == 1 ]]; } | awk -F'\t' -v n="$slot" '$1 == n { print $2, $3 }'
}
before="$(figures "$levels" "$solutions")"
after="$(figures "$work/levels.txt" "$work/solutions.txt")"
read -r old_boxes old_pushes <<<"$before"
read -r new_boxes new_pushes <<<"$after"
want_boxes="$old_boxes" most="" aim="" least=""
while (($# >= 2)); do
  case "$1" in
    --boxes) want_boxes="$2" ;;
    --most-pushes-per-box) most="$2" ;;
    --pushes-per-box) aim="$2" ;;
    --least-pushes-per-box) least="$2" ;;
  esac
  shift 2
done
((new_boxes == want_boxes)) || { echo "wanted $want_boxes boxes, got $new_boxes"; exit 1; }
if [[ -n "$least" ]]; then
  awk -v p="$new_pushes" -v b="$new_boxes" -v l="$least" -v q="${most:-inf}" \
    'BEGIN { exit !(p >= l * b && (q == "inf" || p <= q * b)) }' ||
    { echo "$new_pushes pushes for $new_boxes boxes: outside $least to ${most:-any} per box"; exit 1; }
elif [[ -n "$most" ]]; then
  awk -v p="$new_pushes" -v b="$new_boxes" -v q="$most" -v op="$old_pushes" -v ob="$old_boxes" \
    'BEGIN { exit !(p <= q * b && p * ob < op * b) }' ||
    { echo "$new_pushes pushes for $new_boxes boxes: over $most per box or not fewer than $old_pushes for $old_boxes"; exit 1; }
else
  ((new_pushes > old_pushes)) || { echo "$new_pushes pushes, not more than the $old_pushes before"; exit 1; }
  [[ -z "$aim" ]] || awk -v p="$new_pushes" -v b="$new_boxes" -v a="$aim" 'BEGIN { exit !(p >= a * b) }' ||
    { echo "$new_pushes pushes for $new_boxes boxes: short of the aim of $aim per box"; exit 1; }
fi
echo "$old_boxes boxes, $old_pushes pushes -> $new_boxes boxes, $new_pushes pushes"
