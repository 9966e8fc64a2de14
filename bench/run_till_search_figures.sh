#!/usr/bin/env bash
# The till's search and waits over large catalogues, and the product store's figures on four cores
# quiet and under load, each run on a fresh copy of a kept catalogue:
#   - bench/sale_index_stall_bench at 1,000,000 and 100,000 products: the typed search during the
#     sale index's first full read (a fresh store's first start), at each restart and after a first
#     load, the scans and cart writes of every window;
#   - the same bench's window of the catalogue's first making alone, with the slow jobs' log
#     (MARVO_DB_SLOW_JOBS), for the cart writes it delays and what they waited behind;
#   - bench/product_store_bench, whole runs at 1,000,000 products held to four cores (`taskset`),
#     on a quiet machine and with busy loops on the same cores (load of ten or more there): the
#     barcode lookup, the typed texts, the server page of 500 and the catch-up of 15,000.
# Every run prints the load average before and after it.
#
#   bench/run_till_search_figures.sh [what ...]
#     what: stall-1m stall-100k making store-quiet store-loaded (all of them when none is named)
# Environment: BIN (the folder of the bench programs, build/bench/bench unless set: point it at
# another build's to compare), DATA (where the kept catalogues live, build/data), CORES (the four
# cores, 0-3), BUSY (busy loops beside a loaded run, 8), RUNS (runs of each, 1), OUT (the folder of
# the printed figures, build/figures), FILTER (the store bench's cases, a --benchmark_filter
# pattern; all of them unless set).
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=${BIN:-build/bench/bench}
DATA=${DATA:-build/data}
CORES=${CORES:-0-3}
BUSY=${BUSY:-8}
RUNS=${RUNS:-1}
OUT=${OUT:-build/figures}
mkdir -p "$DATA" "$OUT"
if [[ ! -x "$BIN/sale_index_stall_bench" || ! -x "$BIN/product_store_bench" ]]; then
    cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DMARVO_BUILD_TESTS=OFF >/dev/null
    cmake --build build/bench -j4 --target sale_index_stall_bench product_store_bench
fi
what=("$@")
[[ ${#what[@]} -gt 0 ]] || what=(stall-1m stall-100k making store-quiet store-loaded)

load() { cut -d' ' -f1-3 /proc/loadavg; }

# A fresh copy of the kept catalogue $1 (made by $2 on its first use) at $3.
fresh_copy() {
    local master=$1 maker=$2 copy=$3
    if [[ ! -f "$master" ]]; then
        echo "making $master (once)"
        eval "$maker"
    fi
    rm -f "$copy" "$copy"-wal "$copy"-shm "$copy"-sale-index "$copy"-kept "$copy"-kept-wal "$copy"-kept-shm
    cp "$master" "$copy"
    [[ -f "$master-kept" ]] && cp "$master-kept" "$copy-kept"
    [[ -f "$master-sale-index" ]] && cp "$master-sale-index" "$copy-sale-index"
    sync "$copy"
}

stall() {
    local size=$1 name=$2
    local master="$DATA/stall-$name.sqlite" copy="$DATA/run-stall-$name.sqlite"
    fresh_copy "$master" "MARVO_BENCH_PRODUCTS=$size MARVO_BENCH_FILE=$master MARVO_BENCH_RESTARTS=0 MARVO_BENCH_NO_MAKING=1 MARVO_BENCH_FIRST_LOAD=0 $BIN/sale_index_stall_bench >/dev/null" "$copy"
    echo "== sale_index_stall_bench, $size products, load $(load)"
    MARVO_BENCH_PRODUCTS=$size MARVO_BENCH_FILE=$copy "$BIN/sale_index_stall_bench"
    echo "   load after $(load)"
}

making() {
    local master="$DATA/stall-1m.sqlite" copy="$DATA/run-stall-1m.sqlite"
    fresh_copy "$master" "MARVO_BENCH_PRODUCTS=1000000 MARVO_BENCH_FILE=$master MARVO_BENCH_RESTARTS=0 MARVO_BENCH_NO_MAKING=1 MARVO_BENCH_FIRST_LOAD=0 $BIN/sale_index_stall_bench >/dev/null" "$copy"
    echo "== the catalogue's first making alone, 1,000,000 products, slow jobs from 15 ms, load $(load)"
    MARVO_BENCH_PRODUCTS=1000000 MARVO_BENCH_FILE=$copy MARVO_BENCH_MAKING_ONLY=1 MARVO_DB_SLOW_JOBS=15 \
        "$BIN/sale_index_stall_bench" 2>&1 | grep -v '^\s*$'
    echo "   load after $(load)"
}

store() {
    local loaded=$1
    local master="$DATA/store-1m.sqlite" copy="$DATA/run-store-1m.sqlite"
    fresh_copy "$master" "MARVO_BENCH_PRODUCTS=1000000 MARVO_BENCH_FILE=$master $BIN/product_store_bench --benchmark_filter=NONE_AT_ALL >/dev/null" "$copy"
    local pids=()
    if [[ $loaded == 1 ]]; then
        for ((i = 0; i < BUSY; i++)); do
            taskset -c "$CORES" bash -c 'while :; do :; done' &
            pids+=($!)
        done
        sleep 20  # (the load average follows within a minute; the cores are busy at once)
    fi
    echo "== product_store_bench, 1,000,000 products, cores $CORES, $([[ $loaded == 1 ]] && echo "$BUSY busy loops beside it" || echo quiet), load $(load)"
    MARVO_BENCH_PRODUCTS=1000000 MARVO_BENCH_FILE=$copy taskset -c "$CORES" "$BIN/product_store_bench" \
        ${FILTER:+--benchmark_filter="$FILTER"} || true
    echo "   load after $(load)"
    for pid in "${pids[@]}"; do kill "$pid"; done
}

for w in "${what[@]}"; do
    for ((r = 1; r <= RUNS; r++)); do
        stamp=$(date -u +%H%M%S)
        case $w in
            stall-1m) stall 1000000 1m ;;
            stall-100k) stall 100000 100k ;;
            making) making ;;
            store-quiet) store 0 ;;
            store-loaded) store 1 ;;
            *) echo "unknown: $w" >&2; exit 2 ;;
        esac 2>&1 | tee "$OUT/$w-$stamp.txt"
    done
done
