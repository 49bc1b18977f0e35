#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one from its seed
# corpus (tests/fuzz/corpus/TARGET) with its dictionary (tests/fuzz/TARGET.dict).
#
# Usage: scripts/fuzz.sh [SECONDS]  explores SECONDS (default 60) per target and
#                                   keeps what it finds in build/fuzz/corpus
#        scripts/fuzz.sh --ci       the check that CI runs: a set number of inputs
#                                   from a fixed seed in a fresh corpus, so a busy
#                                   machine tries as many as a quiet one and no
#                                   earlier run changes what this one does
set -euo pipefail
cd "$(dirname "$0")/.."
mode="${1:-60}"
declare -A ci_runs=([fuzz_ini]=10000 [fuzz_int]=200000)

bash scripts/install-deps.sh test
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "${!ci_runs[@]}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

for name in "${!ci_runs[@]}"; do
  target="build/fuzz/tests/fuzz/$name"
  args=(-max_len=4096 -artifact_prefix=build/fuzz/)
  [[ -f "tests/fuzz/$name.dict" ]] && args+=(-dict="tests/fuzz/$name.dict")
  if [[ "$mode" == --ci ]]; then
    corpus="$scratch/$name"
    args+=(-seed=1 -runs="${ci_runs[$name]}")
    echo "fuzzing $name: ${ci_runs[$name]} inputs from seed 1"
  else
    corpus="build/fuzz/corpus/$name"
    args+=(-max_total_time="$mode")
    echo "fuzzing $name for ${mode}s"
  fi
  mkdir -p "$corpus"
  dirs=("$corpus")
  [[ -d "tests/fuzz/corpus/$name" ]] && dirs+=("tests/fuzz/corpus/$name")
  log="build/fuzz/$name.log"
  rc=0
  "$target" "${args[@]}" "${dirs[@]}" >"$log" 2>&1 || rc=$?
  grep -E 'Dictionary:|seed corpus:|DONE|does not hold|ERROR|SUMMARY|Test unit written' "$log" || true
  if ((rc != 0)); then
    echo "$name found a fault (exit $rc); see $log"
    exit 1
  fi
done
