#!/usr/bin/env bash
# Checks the formatting of every C++ file against .clang-format, runs
# clang-tidy (.clang-tidy) over base/, engine/, environment/, tools/ and
# bench/, and then shellcheck (.shellcheckrc) over every shell script.
# Usage: scripts/lint.sh [build-dir]   (build/release by default; it must hold
# compile_commands.json, which every configure writes)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/release}"

mapfile -t sources < <(git ls-files '*.cpp' '*.h')
clang-format --dry-run --Werror "${sources[@]}"
echo "formatting: ${#sources[@]} files clean"

mapfile -t tidy < <(git ls-files 'base/*.cpp' 'engine/*.cpp' 'environment/*.cpp' 'tools/*.cpp' \
  'bench/*.cpp')
# Its count of the warnings it hid in system headers is noise.
clang-tidy -p "$build" --quiet "${tidy[@]}" 2>&1 |
  { grep -Ev '^[0-9]+ warnings? generated\.$' || true; }
echo "clang-tidy: ${#tidy[@]} files clean"

mapfile -t scripts < <(git ls-files '*.sh')
shellcheck "${scripts[@]}"
echo "shellcheck: ${#scripts[@]} scripts clean"
