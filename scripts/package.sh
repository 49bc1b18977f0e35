#!/usr/bin/env bash
# Builds the Debian package from the package preset (no tests, benchmarks or
# tools inside) and checks it: contents list, control fields, lintian, desktop
# entry, AppStream metadata, manual page.
# Usage: scripts/package.sh [--install]
#   --install  also installs it with apt, starts the game from its menu entry
#              as an ordinary user, and removes it again (root only)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test
cmake --preset package >/dev/null
nice -n 5 cmake --build --preset package
rm -f build/package/cratory_*.deb
(cd build/package && cpack -G DEB)
deb="$(ls build/package/cratory_*.deb)"
bash tests/package/check_package.sh "$deb"
if [[ "${1:-}" == "--install" ]]; then
  rc=0
  bash tests/package/install_remove.sh "$deb" || rc=$?
  if ((rc != 0 && rc != 77)); then exit "$rc"; fi
fi
