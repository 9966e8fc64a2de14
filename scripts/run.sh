#!/usr/bin/env bash
# Sets up a fresh machine, builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${MARVO_RUN_BUILD_DIR:-build/run}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARVO_BUILD_TESTS=OFF -DMARVO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target MARVO_2_0_Desktop
exec "$build/runner/MARVO_2_0_Desktop" "$@"
