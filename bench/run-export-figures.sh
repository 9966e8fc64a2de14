#!/usr/bin/env bash
# Re-runs the export figures of docs/performance.md ("The exports at the plain writer's pace"):
# the sales export of 100,000 orders beside its plain writer (order_store_bench,
# BM_SalesExportStreamed) and the catalogue export with every cell filled beside its plain writer
# (catalog_export_bench with MARVO_BENCH_EVERY_CELL=1), `runs` times by turns, each line headed by
# the load before it. The first run reads both files back with openpyxl (slow: minutes); the
# others time alone.
#
#   bench/run-export-figures.sh [build tree, default build/bench] [runs, default 3]
#
# The tree is a Release one with the tests' support library:
#   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DMARVO_BUILD_TESTS=ON
#   cmake --build build/bench -j4 --target order_store_bench catalog_export_bench
# MARVO_BENCH_SIZES (default "100000,1000000") chooses the catalogue's sizes; MARVO_BENCH_DIR (default
# ~/.cache/marvo-export-bench) keeps its catalogue files between runs (the first run makes them:
# minutes at a million); MARVO_BENCH_CORES (say "10-14") runs every program on those cores alone.
set -euo pipefail
tree=${1:-build/bench}
runs=${2:-3}
export MARVO_BENCH_DIR=${MARVO_BENCH_DIR:-$HOME/.cache/marvo-export-bench}
export MARVO_BENCH_SIZES=${MARVO_BENCH_SIZES:-100000,1000000}
mkdir -p "$MARVO_BENCH_DIR"
pin=()
if [[ -n ${MARVO_BENCH_CORES:-} ]]; then pin=(taskset -c "$MARVO_BENCH_CORES"); fi
load() { cut -d' ' -f1-3 /proc/loadavg; }
for run in $(seq 1 "$runs"); do
  readBack=1
  if [[ $run -gt 1 ]]; then readBack=0; fi
  echo "== run $run of $runs, $(date -u +%H:%M:%S), load $(load)"
  echo "-- sales export, 100,000 orders (load $(load))"
  MARVO_BENCH_NO_READ_BACK=$((1 - readBack)) "${pin[@]}" "$tree/bench/order_store_bench" \
    --benchmark_filter='BM_SalesExportStreamed/' --benchmark_counters_tabular=true 2>&1 | grep -v '^\*\*\*'
  echo "-- catalogue export, every cell filled (load $(load))"
  MARVO_BENCH_EVERY_CELL=1 MARVO_BENCH_READ_BACK=$readBack "${pin[@]}" "$tree/bench/catalog_export_bench"
  echo "== run $run ends, load $(load)"
done
