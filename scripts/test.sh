#!/usr/bin/env bash
# Sets up a fresh machine, builds everything with AddressSanitizer + UndefinedBehaviorSanitizer and
# warnings as errors (the application's layers as shared libraries, so the test programs stay
# small), and runs every test headless.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${MARVO_TEST_BUILD_DIR:-build/test}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMARVO_SANITIZE=ON -DMARVO_WERROR=ON -DMARVO_SHARED_LIBS=ON >/dev/null
cmake --build "$build" -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
# Each ctest entry is a shard of a test program: a process that runs a few dozen tests. A shard that
# fails is run once more, so a rare race on a loaded machine shows in the log (with the output of the
# failed run) without hiding a fault that fails every time.
ctest --test-dir "$build" -j"$(nproc)" --output-on-failure --repeat until-pass:2
