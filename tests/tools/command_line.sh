#!/usr/bin/env bash
# Every tool reads its command line one way: options before or after the
# operands, --help on standard output with status 0, --version as
# "TOOL VERSION" with status 0, and a wrong option said on standard error
# alone, naming the tool, with status 2.
# Usage: command_line.sh VERSION LEVELS-TOOL GENERATE-TOOL PACK-TOOL SMALL-LEVEL.txt
set -uo pipefail
version="$1" levels_tool="$2" generate="$3" pack="$4" small="$5"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# run STATUS COMMAND...: runs it, keeps its output apart, checks the status.
run() {
  local want="$1"
  shift
  "$@" >"$work/out" 2>"$work/err"
  local got=$?
  [[ "$got" == "$want" ]] || fail "$* ended with $got, not $want: $(cat "$work/err")"
}

for tool in "$levels_tool" "$generate" "$pack"; do
  name="$(basename "$tool")"
  run 0 "$tool" --help
  grep -q "usage" "$work/out" || fail "$name --help printed no usage on standard output"
  [[ ! -s "$work/err" ]] || fail "$name --help wrote to standard error"
  run 0 "$tool" --version
  [[ "$(cat "$work/out")" == "$name $version" ]] || fail "$name --version: $(cat "$work/out")"
  run 2 "$tool" --no-such-option
  [[ ! -s "$work/out" ]] || fail "$name: a wrong option printed on standard output"
  [[ "$(cat "$work/err")" == "$name: unknown option '--no-such-option'" ]] ||
    fail "$name: a wrong option said: $(cat "$work/err")"
done

# Options after the operands read as before them.
run 0 "$levels_tool" solve --max-memory 64 "$small"
cp "$work/out" "$work/before"
run 0 "$levels_tool" solve "$small" --max-memory=64
diff <(head -2 "$work/before") <(head -2 "$work/out") || fail "solve reads its options by place"
# An option that needs a value, given none; one another command takes.
run 2 "$levels_tool" solve "$small" --max-seconds
[[ "$(cat "$work/err")" == "cratory-levels: option --max-seconds needs a value" ]] ||
  fail "a missing value said: $(cat "$work/err")"
run 2 "$levels_tool" show 1 --max-seconds 3
[[ "$(cat "$work/err")" == "cratory-levels: option --max-seconds does not apply to show" ]] ||
  fail "an option of another command said: $(cat "$work/err")"
# "--" ends the options.
run 2 "$levels_tool" show -- --help
[[ "$(cat "$work/err")" == "cratory-levels: not a level number: '--help'" ]] ||
  fail "after --: $(cat "$work/err")"
exit "$failed"
