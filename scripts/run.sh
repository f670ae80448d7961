#!/usr/bin/env bash
# Installs what is needed, builds the program and the local service, and runs
# the program signed in to the local service's demo (scripts/start-demo.sh).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh
build="${ORVANTA_BUILD_DIR:-$root/build/normal}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --target Orvanta orvanta-local-service
ORVANTA_BUILD_DIR="$build" exec bash scripts/start-demo.sh "$@"
