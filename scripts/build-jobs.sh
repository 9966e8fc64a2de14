#!/usr/bin/env bash
# Prints how many compile jobs to run: one a processor, and no more than the free memory holds at
# <MiB a job> each (the first argument). MARVO_JOBS, when set, is taken as it is.
# For its test, MARVO_CORES and MARVO_MEM_AVAILABLE_KIB stand in for nproc and /proc/meminfo.
set -euo pipefail
per_job_mib=${1:?"build-jobs.sh: say how many MiB one compile job takes"}
if [ -n "${MARVO_JOBS:-}" ]; then
  if ! [[ "$MARVO_JOBS" =~ ^[1-9][0-9]*$ ]]; then
    echo "build-jobs.sh: MARVO_JOBS must be a whole number above 0, not \"$MARVO_JOBS\"" >&2
    exit 2
  fi
  echo "$MARVO_JOBS"
  exit 0
fi
cores=${MARVO_CORES:-$(nproc)}
available_kib=${MARVO_MEM_AVAILABLE_KIB:-$(awk '/^MemAvailable:/ {print $2}' /proc/meminfo)}
jobs=$((available_kib / (per_job_mib * 1024)))
[ "$jobs" -gt "$cores" ] && jobs=$cores
[ "$jobs" -lt 1 ] && jobs=1
echo "$jobs"
