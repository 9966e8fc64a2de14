#!/usr/bin/env bash
# Sets up a fresh machine, builds everything as run.sh does (Clang, optimised) with AddressSanitizer +
# UndefinedBehaviorSanitizer and warnings as errors (the application's layers as shared libraries,
# so the test programs stay small), and runs every test headless.
# MARVO_STRICT_TESTS=1 fails the command when a shard passed only at its second run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${MARVO_TEST_BUILD_DIR:-build/test}
# The configuration run.sh builds (scripts/configure.sh), with AddressSanitizer and
# UndefinedBehaviorSanitizer on top, warnings as errors, and the layers as shared libraries.
bash scripts/configure.sh "$build" -DMARVO_SANITIZE=ON -DMARVO_WERROR=ON -DMARVO_SHARED_LIBS=ON
# One job a processor, as far as the memory goes: an optimised, sanitized compile takes up to 1.5 GB.
jobs=$(bash scripts/build-jobs.sh 2100)
bash scripts/build-step.sh test.sh cmake --build "$build" -j"$jobs"
export QT_QPA_PLATFORM=offscreen
# Each ctest entry is a shard of a test program: a process that runs a few dozen tests. A shard that
# fails is run once more and named at the end (scripts/test-shards.sh). Two shards a processor: a
# shard spends much of its time waiting for its database thread, its fake servers and its timers
# (at one a processor, a third of two cores stood idle); and no more than the free memory holds at
# 1 GB a job. A whole-day shard counts as two jobs (PROCESSORS in tests/CMakeLists.txt) and peaks
# near 1.8 GB sanitized; the others take far less (sixteen jobs at once held 8 GB together).
test_jobs=$(MARVO_JOBS='' MARVO_CORES=$((2 * $(nproc))) bash scripts/build-jobs.sh 1000)
bash scripts/test-shards.sh "$build" "$test_jobs"
