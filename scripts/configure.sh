#!/usr/bin/env bash
# Configures a build tree (the first argument) in the one configuration every build of this program
# uses: the program run.sh builds and the sanitized one the tests run on are compiled by the same
# compiler at the same optimisation, so that what the tests pass is what a shop runs. The options
# after the tree are added as they are (tests on or off, sanitizers, warnings as errors).
#
# Clang, because GCC 12 (Debian 12's system compiler) miscompiles coroutines: it destroys some
# temporaries of a full-expression that suspends twice, and the optimised program corrupted its
# heap where the sanitized Clang build saw nothing (docs/architecture.md, "Compilers").
set -euo pipefail
build=${1:?"configure.sh: name the build tree"}
shift
compiler=clang++
build_type=RelWithDebInfo
# A tree that another compiler configured starts afresh: switching compilers in place, CMake
# empties its cache and would drop the options given with it.
if [ -f "$build/CMakeCache.txt" ] && ! grep -q "^CMAKE_CXX_COMPILER:[A-Z]*=.*${compiler}\$" "$build/CMakeCache.txt"; then
  echo "configure.sh: $build was configured for another compiler; configuring it afresh for $compiler"
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_BUILD_TYPE="$build_type" "$@" >/dev/null
