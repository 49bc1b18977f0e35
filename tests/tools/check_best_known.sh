#!/usr/bin/env bash
# A solution marked best (the best known, proven fewest in neither) is only
# played through: level 1's solution here takes two moves more than the
# fewest, which check would catch were it taken for a proof.
# Usage: check_best_known.sh CRATORY-LEVELS SOLUTIONS.txt
set -euo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
sed $'s/^1\t.*/1\tudDuLLrUUdrR\tbest/' "$2" > "$work/solutions.txt"
out="$("$1" check "$work/solutions.txt" --max-positions 20000)"
echo "$out"
grep -Eq "of 99 proofs confirmed, [0-9]+ left unchecked within the budget; 1 solution\(s\) the best known" <<<"$out"
