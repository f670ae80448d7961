#!/usr/bin/env bash
# Installs what is needed, builds the program and runs it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh
echo "Orvanta: the desktop program is not built yet; only the library orvanta_core and its tests exist so far." >&2
echo "Run 'bash scripts/test.sh' to build the library and run its tests." >&2
exit 1
