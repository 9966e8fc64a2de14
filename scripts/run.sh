#!/usr/bin/env bash
# Sets up a fresh machine, builds the program and starts it.
# With --demo it also builds and starts the demo back office on 127.0.0.1, points the program at it
# through its environment file, and stops the back office when the program exits; --demo
# --products N gives the demo a catalogue of N products (1,000 unless told).
set -euo pipefail
cd "$(dirname "$0")/.."
# The command as the user gave it, for the message of a build that stops.
again="run.sh"
if [ $# -gt 0 ]; then
  again="run.sh $(printf '%q ' "$@")"
  again=${again% }
fi
demo=0
demo_options=()
if [ "${1:-}" = "--demo" ]; then
  demo=1
  shift
  if [ "${1:-}" = "--products" ]; then
    [ $# -ge 2 ] || { echo "run.sh: --products needs a number of products" >&2; exit 2; }
    demo_options=(--products "$2")
    shift 2
  fi
fi
bash scripts/install-deps.sh
build=${MARVO_RUN_BUILD_DIR:-build/run}
bash scripts/configure.sh "$build" -DMARVO_BUILD_TESTS=OFF -DMARVO_BUILD_BENCH=OFF
# One job a processor, as far as the memory goes: an optimised compile takes up to 3.4 GB.
jobs=$(bash scripts/build-jobs.sh 3500)
if [ "$demo" -eq 0 ]; then
  bash scripts/build-step.sh "$again" cmake --build "$build" -j"$jobs" --target MARVO_2_0_Desktop
  exec "$build/runner/MARVO_2_0_Desktop" "$@"
fi

bash scripts/build-step.sh "$again" cmake --build "$build" -j"$jobs" --target MARVO_2_0_Desktop marvo_demo_backoffice
addresses="$build/demo_addresses.env"
rm -f "$addresses"
"$build/tools/demo_backoffice/marvo_demo_backoffice" --host 127.0.0.1 --address-file "$addresses" "${demo_options[@]}" &
backoffice=$!
trap 'kill "$backoffice" 2>/dev/null || true; wait "$backoffice" 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  [ -s "$addresses" ] && break
  kill -0 "$backoffice" 2>/dev/null || { echo "run.sh: the demo back office did not start" >&2; exit 1; }
  sleep 0.1
done
[ -s "$addresses" ] || { echo "run.sh: the demo back office gave no addresses" >&2; exit 1; }

# The program's own environment file with the development installation pointed at the demo.
envfile="$build/demo.env"
grep -v -E "^($(cut -d= -f1 "$addresses" | paste -sd'|'))=" "$build/runner/.env" >"$envfile" || true
cat "$addresses" >>"$envfile"
echo "run.sh: demo company \"dev:demo\"; sign in as the cashier +998 90 000 00 01" \
     "(password ${MARVO_DEMO_CASHIER_PASSWORD:-demo-cashier})" \
     "or the administrator +998 90 000 00 02 (password ${MARVO_DEMO_ADMIN_PASSWORD:-demo-admin})"
status=0
MARVO_ENV_FILE="$PWD/$envfile" "$build/runner/MARVO_2_0_Desktop" "$@" || status=$?
exit "$status"
