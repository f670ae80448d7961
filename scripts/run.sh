#!/usr/bin/env bash
# Installs what is needed, builds the program and runs it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh
echo "Orvanta: the desktop program has no window yet; the library, the local service and the application's" >&2
echo "controls exist so far. Run 'bash scripts/test.sh' to build them and run their tests." >&2
exit 1
