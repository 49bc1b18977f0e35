#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default 60).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
bash scripts/install-deps.sh test
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzz_ini fuzz_int
for target in build/fuzz/tests/fuzz/fuzz_*; do
  [[ -x "$target" ]] || continue
  corpus="build/fuzz/corpus/$(basename "$target")"
  mkdir -p "$corpus"
  echo "fuzzing $(basename "$target") for ${seconds}s"
  log="build/fuzz/$(basename "$target").log"
  rc=0
  "$target" -max_total_time="$seconds" -max_len=4096 -artifact_prefix=build/fuzz/ "$corpus" \
    >"$log" 2>&1 || rc=$?
  grep -E 'DONE|ERROR|SUMMARY|Test unit written' "$log" || true
  if ((rc != 0)); then
    echo "$(basename "$target") found a fault (exit $rc); see $log"
    exit 1
  fi
done
