#!/usr/bin/env bash
# Installs what is missing, then configures, builds and runs every test.
# Usage: scripts/test.sh [preset]   (release by default; also debug, asan)
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-release}"
bash scripts/install-deps.sh test
cmake --preset "$preset"
cmake --build --preset "$preset"
ctest --preset "$preset" -j2
