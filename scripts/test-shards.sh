#!/usr/bin/env bash
# Runs every test shard of a built tree (the first argument) with ctest, <jobs> at a time (the
# second argument, one a processor unless told). A shard that fails is run once more, so that the log
# holds the output of both runs and a fault that fails every time is told from a rare one. A shard
# that passes only at its second run is a race waiting to fail: it is named at the end, and with
# MARVO_STRICT_TESTS=1 it fails the command as a shard that failed twice does.
set -uo pipefail
build=${1:?"test-shards.sh: name the build tree"}
jobs=${2:-$(nproc)}
failed_log="$build/Testing/Temporary/LastTestsFailed.log"
rm -f "$failed_log"
ctest --test-dir "$build" -j"$jobs" --output-on-failure
status=$?
[ "$status" -eq 0 ] && exit 0
if [ ! -s "$failed_log" ]; then
  echo "test-shards.sh: ctest stopped (exit status $status) without naming a failed shard" >&2
  exit "$status"
fi
# ctest's list holds "<number>:<name>" a line.
mapfile -t first < <(cut -d: -f2- "$failed_log")
pattern=$(printf '%s\n' "${first[@]}" | sed 's/[][\.*^$+?(){}|]/\\&/g' | paste -sd'|')
echo "test-shards.sh: ${#first[@]} shard(s) failed; running them once more: ${first[*]}"
rm -f "$failed_log"
ctest --test-dir "$build" -j"$jobs" --output-on-failure -R "^($pattern)\$"
again=()
[ -s "$failed_log" ] && mapfile -t again < <(cut -d: -f2- "$failed_log")
waiting=()
for shard in "${first[@]}"; do
  printf '%s\n' "${again[@]}" | grep -qxF -- "$shard" || waiting+=("$shard")
done
if [ "${#waiting[@]}" -gt 0 ]; then
  echo "test-shards.sh: FAILURE IN WAITING: these shards failed and passed when run again; a race" \
       "makes them fail under load: ${waiting[*]}" >&2
fi
if [ "${#again[@]}" -gt 0 ]; then
  echo "test-shards.sh: these shards failed twice: ${again[*]}" >&2
  exit 1
fi
if [ "${#waiting[@]}" -gt 0 ] && [ "${MARVO_STRICT_TESTS:-0}" = "1" ]; then
  echo "test-shards.sh: MARVO_STRICT_TESTS=1: a shard that needs a second run fails the tests" >&2
  exit 1
fi
exit 0
