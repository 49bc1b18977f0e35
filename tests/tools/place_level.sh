#!/usr/bin/env bash
# The levels drawn by hand are their own source: placing every one listed in
# replacements.txt again changes nothing in the set (the set agrees with
# handmade.txt). On a copy, a hand-made level put in slot 5 takes the place
# of its block and the comments above it, and of its solution line, and
# nothing else moves; placing it twice gives the same files; a hand-made
# level without its solution line, or with the keeper on a target (which the
# level file cannot hold), is refused and writes nothing; and the
# notes step gives a generated level the class the report measured, leaving
# a hand-made level's idea as it is.
# Usage: place_level.sh PLACE_LEVEL.py LEVELS_DIR
set -euo pipefail
place="$1" dir="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$dir/levels.txt" "$dir/solutions.txt" "$work/"

while read -r n; do
  python3 "$place" "$n" "$dir/handmade.txt" "$work/levels.txt" "$work/solutions.txt" >/dev/null </dev/null
done < <(awk '$1 == "place" { print $2 }' "$dir/replacements.txt")
for file in levels.txt solutions.txt; do
  cmp -s "$work/$file" "$dir/$file" ||
    { echo "$file differs from the hand-made levels placed again"; exit 1; }
done

# Two hand-made levels in one small room, one push from solved: the first
# with its solution line, the second without.
room="$(cat <<'EOF'
________________
________________
________________
________________
________________
________________
____#######_____
____#@$-.-#_____
____#######_____
________________
________________
________________
________________
________________
EOF
)"
printf '; idea: a test room\n; solution\tRR\tbest\nBOX5\n%s\n\n; idea: no solution line\nBOX6\n%s\n' \
  "$room" "$room" >"$work/handmade.txt"
# A third with the keeper on a target, which the level file cannot hold.
printf '\n; idea: keeper on a target\n; solution\tLL\tbest\nBOX7\n%s\n' \
  "${room/'#@'/'#+'}" >>"$work/handmade.txt"
python3 "$place" 5 "$work/handmade.txt" "$work/levels.txt" "$work/solutions.txt" >/dev/null
# Everything but level 5's lines is as it was.
diff <(grep -v -e '^5	' "$dir/solutions.txt") <(grep -v -e '^5	' "$work/solutions.txt") ||
  { echo "a solution line other than level 5's changed"; exit 1; }
[[ "$(grep '^5	' "$work/solutions.txt")" == "5	RR	best" ]] ||
  { echo "level 5's solution line was not put in"; exit 1; }
block() { awk -v k="BOX$2" '$0 == k { n = 15 } n > 0 { print; n-- }' "$1"; }
above() { awk -v k="BOX$2" '$0 == k { print prev } { prev = $0 }' "$1"; }
diff <(block "$work/handmade.txt" 5) <(block "$work/levels.txt" 5) ||
  { echo "level 5's block is not the hand-made one"; exit 1; }
[[ "$(above "$work/levels.txt" 5)" == "; idea: a test room" ]] ||
  { echo "level 5 lost its idea comment"; exit 1; }
[[ -z "$(grep -B2 '^BOX5$' "$work/levels.txt" | head -n 1)" &&
  "$(grep -c '^; idea: a test room' "$work/levels.txt")" == 1 &&
  "$(grep -c '^BOX' "$work/levels.txt")" == 100 ]] ||
  { echo "level 5's old comment or block was left behind"; exit 1; }
for n in 4 6; do
  diff <(block "$dir/levels.txt" "$n") <(block "$work/levels.txt" "$n") ||
    { echo "level $n changed"; exit 1; }
done
cp "$work/levels.txt" "$work/once.txt"
python3 "$place" 5 "$work/handmade.txt" "$work/levels.txt" "$work/solutions.txt" >/dev/null
cmp -s "$work/levels.txt" "$work/once.txt" || { echo "placing twice is not placing once"; exit 1; }

cp "$work/solutions.txt" "$work/solutions-before.txt"
for n in 6 7; do
  if python3 "$place" "$n" "$work/handmade.txt" "$work/levels.txt" "$work/solutions.txt" 2>/dev/null; then
    echo "hand-made level $n (no solution line / keeper on a target) was placed"; exit 1
  fi
done
if ! cmp -s "$work/levels.txt" "$work/once.txt" ||
  ! cmp -s "$work/solutions.txt" "$work/solutions-before.txt"; then
  echo "a refused placing wrote a file"; exit 1
fi

# A generated level: every level of the set may carry its idea by now, so
# on the copy level 4's comment is turned back into a generated one's.
gen=4
at="$(grep -n "^BOX$gen\$" "$work/levels.txt" | cut -d: -f1)"
sed -i "$((at - 1))s/.*/; generated; class not measured within the budget/" "$work/levels.txt"
printf '%s\t3\t9\t9\tfails\tmoves\tforced\t2/6\t-\t0\t0%%\n5\t1\t2\t2\tfails\tbest\tcleanup\t1/1\t-\t0\t0%%\n' \
  "$gen" >"$work/report.tsv"
python3 "$place" notes "$work/report.tsv" "$work/levels.txt"
[[ "$(above "$work/levels.txt" "$gen")" == "; generated; forced order: 2 of 6 orders of one trip per box solve it" ]] ||
  { echo "level $gen's comment does not say its class: $(above "$work/levels.txt" "$gen")"; exit 1; }
[[ "$(above "$work/levels.txt" 5)" == "; idea: a test room" ]] ||
  { echo "the notes step overwrote a hand-made idea"; exit 1; }
echo "ok"
