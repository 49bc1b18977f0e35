#!/usr/bin/env bash
# Runs a command and passes when it ends with the given exit status and its
# output (standard output and error together) matches the pattern; a crash
# or any other status fails, whatever it printed.
# Usage: expect_exit.sh STATUS PATTERN COMMAND [ARGS...]
set -uo pipefail
want="$1"
pattern="$2"
shift 2
out="$("$@" 2>&1)"
got=$?
printf '%s\n' "$out"
if [[ "$got" != "$want" ]]; then
  echo "expected exit status $want, got $got"
  exit 1
fi
if ! grep -Eq -- "$pattern" <<<"$out"; then
  echo "expected output matching: $pattern"
  exit 1
fi
