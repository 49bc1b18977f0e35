#!/usr/bin/env bash
# Every file the level tools read, put in the place of something that is not
# a levels or solutions file: a FIFO, a device that never ends, a file far
# larger than any set (sparse, so it takes no disk), a folder. Each is refused
# at once with exit status 2 and a message naming the path and what is wrong;
# none is waited on or read into memory.
# Usage: hostile_input.sh CRATORY-LEVELS CRATORY-GENERATE LEVELS.txt SOLUTIONS.txt
set -uo pipefail
levels_tool="$1" generate="$2"
work="$(mktemp -d)"
writer=""
cleanup() {
  # A child of this script killed before it has become the program it
  # starts would run this too.
  ((BASHPID == $$)) || return 0
  [[ -n "$writer" ]] && kill "$writer" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cp "$3" "$work/levels.txt"
cp "$4" "$work/solutions.txt"
lev="$work/levels.txt" sol="$work/solutions.txt"
# One level of the set on its own, as a level file holds it.
level="$work/level.txt"
"$levels_tool" show 2 >"$level"

mkfifo "$work/fifo"
truncate -s 1G "$work/large.txt"
mkdir "$work/folder"
# input PATH EXPECTED: the kinds of input, and how each refusal ends.
inputs=(
  "$work/fifo|a FIFO, not a regular file"
  "/dev/zero|a device, not a regular file"
  "$work/large.txt|too large for a levels or solutions file: 1073741824 bytes or more, at most 4194304"
  "$work/folder|a folder, not a regular file"
)
# Every command and every one of its inputs; @ stands for the hostile file.
commands=(
  "levels solve @"
  "levels check @"
  "generate report @ SOL"
  "generate report LEV @"
  "generate figures @"
  "generate slot 3 @ SOL"
  "generate slot 3 LEV @"
  "generate swap 2 3 @ SOL"
  "generate swap 2 3 LEV @"
  "generate --seed 1 --count 2 @ OUT"
  "generate measure @"
  "generate measure LEVEL @"
)
# The words of a command, with the tools and files it names.
words() {
  local word
  argv=()
  for word in $1; do
    case "$word" in
      levels) argv+=("$levels_tool") ;;
      generate) argv+=("$generate") ;;
      LEV) argv+=("$lev") ;;
      LEVEL) argv+=("$level") ;;
      SOL) argv+=("$sol") ;;
      OUT) argv+=("$work/out.txt") ;;
      @) argv+=("$2") ;;
      *) argv+=("$word") ;;
    esac
  done
}

# A tool that read such a file whole would take all the memory there is: each
# run gets a bound it can start under, so that a fault fails here instead of
# taking the machine down. (A sanitizer's build can't start under any bound,
# and runs without.)
limit=()
if (ulimit -v 1048576 && "$levels_tool" show 1 >/dev/null 2>&1); then limit=(ulimit -v 1048576); fi

failures=0
for input in "${inputs[@]}"; do
  path="${input%%|*}" expected="${input#*|}"
  for command in "${commands[@]}"; do
    words "$command" "$path"
    writer=""
    if [[ "$path" == */fifo ]]; then
      # A level waits in the FIFO: a tool that opened it as a file would read
      # that and go on, and fail below instead of waiting for a writer.
      printf '#####\n#@$.#\n#####\n' >"$path" &
      writer=$!
    fi
    out="$( ("${limit[@]}" 2>/dev/null; exec "${argv[@]}") 2>&1)"
    status=$?
    if [[ -n "$writer" ]]; then
      kill "$writer" 2>/dev/null
      wait "$writer" 2>/dev/null
      writer=""
    fi
    case_name="$command with @ = ${path/#$work\//}"
    if [[ "$status" != 2 || "$out" != *": $path: $expected" ]]; then
      echo "WRONG: $case_name: exit status $status, said:"
      printf '%s\n' "$out" | head -n 5 | sed 's/^/    /'
      failures=$((failures + 1))
    fi
  done
done
if [[ -e "$work/out.txt" ]]; then
  echo "WRONG: a refused input let cratory-generate write its results"
  failures=$((failures + 1))
fi
if ((failures > 0)); then
  echo "FAIL: $failures of $((${#inputs[@]} * ${#commands[@]})) refusals wrong"
  exit 1
fi
echo "PASS: ${#inputs[@]} kinds of input refused by ${#commands[@]} commands"
