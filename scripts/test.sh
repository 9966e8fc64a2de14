#!/usr/bin/env bash
# Sets up a fresh machine and runs every test headless twice: in the sanitized build (Clang,
# optimised, AddressSanitizer + UndefinedBehaviorSanitizer) and in the configuration run.sh builds
# (Clang, optimised, no sanitizers), which is what a shop runs: a fault of timing or of memory reuse
# that the sanitizers' allocator hides shows only there. Both with warnings as errors and the
# application's layers as shared libraries, so the test programs stay small.
# MARVO_STRICT_TESTS=1 fails the command when a shard passed only at its second run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
sanitized=${MARVO_TEST_BUILD_DIR:-build/test}
shipped=${MARVO_SHIPPED_TEST_BUILD_DIR:-build/ship}
export QT_QPA_PLATFORM=offscreen
# Each ctest entry is a shard of a test program: a process that runs a few dozen tests. A shard that
# fails is run once more and named at the end (scripts/test-shards.sh). Two shards a processor: a
# shard spends much of its time waiting for its database thread, its fake servers and its timers
# (at one a processor, a third of two cores stood idle); and no more than the free memory holds at
# 1 GB a job. A whole-day shard counts as two jobs (PROCESSORS in tests/CMakeLists.txt) and peaks
# near 1.8 GB sanitized; the others take far less (sixteen jobs at once held 8 GB together).
run_shards() {
  local jobs
  jobs=$(MARVO_JOBS='' MARVO_CORES=$((2 * $(nproc))) bash scripts/build-jobs.sh 1000)
  bash scripts/test-shards.sh "$1" "$jobs"
}

# 1. Sanitized: one job a processor, as far as the memory goes (an optimised, sanitized compile
# takes up to 1.5 GB).
bash scripts/configure.sh "$sanitized" -DMARVO_SANITIZE=ON -DMARVO_WERROR=ON -DMARVO_SHARED_LIBS=ON -DMARVO_TEST_TREE=ON
bash scripts/build-step.sh test.sh cmake --build "$sanitized" -j"$(bash scripts/build-jobs.sh 2100)"
echo "test.sh: the tests in the sanitized build ($sanitized)"
run_shards "$sanitized"

# 2. The shipped configuration, its tests' own code unoptimised and line tables only (the program's
# code compiles exactly as run.sh compiles it); the benchmarks are built in the sanitized tree.
bash scripts/configure.sh "$shipped" -DMARVO_WERROR=ON -DMARVO_SHARED_LIBS=ON -DMARVO_TEST_TREE=ON -DMARVO_BUILD_BENCH=OFF
bash scripts/build-step.sh test.sh cmake --build "$shipped" -j"$(bash scripts/build-jobs.sh 3500)"
echo "test.sh: the tests in the shipped configuration ($shipped)"
run_shards "$shipped"
