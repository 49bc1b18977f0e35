#!/usr/bin/env bash
# Swaps levels 12 and 17 of a copy of the set (12 with fewer boxes than 17)
# and checks that their blocks and solutions changed places and nothing else
# moved; that the report, reading the copy afresh, finds the two rows
# exchanged, the pushes per box of the tens unchanged, and warns of the
# boxes figure at exactly the levels with fewer boxes than the one before; and that
# swaps of level 1, of a level with itself, past the last level or of no
# number, and one that breaks a rule in force (level 2, which the greedy
# player solves, into level 12), are refused and leave both files as they were.
# Usage: swap_levels.sh CRATORY-GENERATE LEVELS.txt SOLUTIONS.txt
set -euo pipefail
generate="$1" levels="$2" solutions="$3"
a=12 b=17
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$levels" "$work/levels.txt"
cp "$solutions" "$work/solutions.txt"

# A file's report, whatever figure it misses (status 1).
report() { "$generate" report "$1" "$2" || [[ $? == 1 ]]; }
report "$levels" "$solutions" >"$work/before.tsv"
"$generate" swap "$a" "$b" "$work/levels.txt" "$work/solutions.txt"
report "$work/levels.txt" "$work/solutions.txt" >"$work/after.tsv"

# The levels file cut into blocks, one line per level: its name and rows.
blocks() {
  awk '/^BOX[0-9]+$/ { if (name) print name, rows; name = $0; rows = ""; n = 14; next }
       n > 0 { rows = rows $0; n-- }
       END { print name, rows }' "$1"
}
# Level n's entry, without its number: the rows of its block, its solution
# line, its report row.
rows_of() { blocks "$1" | awk -v k="BOX$2" '$1 == k { print $2 }'; }
solution_of() { awk -F'\t' -v n="$2" '$1 == n { sub(/^[0-9]+\t/, ""); print }' "$1"; }
row_of() { awk -F'\t' -v n="$2" '$1 == n { sub(/^[0-9]+\t/, ""); print }' "$1"; }
for pair in "$a $b" "$b $a"; do
  read -r x y <<<"$pair"
  [[ "$(rows_of "$work/levels.txt" "$x")" == "$(rows_of "$levels" "$y")" ]] ||
    { echo "level $x does not hold the old level $y"; exit 1; }
  [[ -n "$(solution_of "$solutions" "$y")" &&
     "$(solution_of "$work/solutions.txt" "$x")" == "$(solution_of "$solutions" "$y")" ]] ||
    { echo "solution $x is not the old solution $y"; exit 1; }
  [[ "$(row_of "$work/after.tsv" "$x")" == "$(row_of "$work/before.tsv" "$y")" ]] ||
    { echo "the report's row $x is not the old row $y"; exit 1; }
done
diff <(blocks "$levels" | grep -v -e "^BOX$a " -e "^BOX$b ") \
  <(blocks "$work/levels.txt" | grep -v -e "^BOX$a " -e "^BOX$b ")
diff <(grep -v -e "^$a	" -e "^$b	" "$solutions") <(grep -v -e "^$a	" -e "^$b	" "$work/solutions.txt")
diff <(grep "pushes per box, ten levels at a time" "$work/before.tsv") \
  <(grep "pushes per box, ten levels at a time" "$work/after.tsv")

# Where the boxes fall from level 2 on, read from the rows of the report.
falls="$(awk -F'\t' '$1 ~ /^[0-9]+$/ { if ($1 > 2 && $2 < last) printf " %d", $1; last = $2 }' "$work/after.tsv")"
[[ -n "$falls" ]] || { echo "levels $a and $b no longer put the boxes out of order"; exit 1; }
grep -qx "warn	from level 2 no level has fewer boxes than the one before it: fewer at$falls" \
  "$work/after.tsv" || { echo "the boxes fall at$falls, but the report says:"; grep "fewer boxes" "$work/after.tsv"; exit 1; }

cp "$work/levels.txt" "$work/levels.kept"
cp "$work/solutions.txt" "$work/solutions.kept"
for refused in "1 5|level 1 is not a generated level" "5 5|a level cannot be swapped with itself" \
  "5 101|level 101 is not a generated level" "5 five|not a level number: 'five'" \
  "2 12|swapped would break: from level 11 no level the greedy player solves: 1 solved: 12"; do
  read -r x y <<<"${refused%%|*}"
  if out="$("$generate" swap "$x" "$y" "$work/levels.txt" "$work/solutions.txt" 2>&1)"; then
    echo "swap $x $y was not refused"; exit 1
  elif [[ $? != 2 || "$out" != *"${refused#*|}"* ]]; then
    echo "swap $x $y: $out"; exit 1
  fi
  cmp "$work/levels.txt" "$work/levels.kept" && cmp "$work/solutions.txt" "$work/solutions.kept"
done
echo "levels $a and $b swapped; the boxes fall at$falls"
