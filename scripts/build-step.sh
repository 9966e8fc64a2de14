#!/usr/bin/env bash
# Runs one build command (its arguments) and, when it fails, says that running the same script
# again carries on from where it stopped. The first argument is the script's command line as the
# user gave it ("run.sh --demo"), which the message repeats word for word.
set -uo pipefail
again=$1
script=${again%% *}
shift
"$@"
status=$?
if [ "$status" -ne 0 ]; then
  echo "$script: the build stopped (exit status $status). What was compiled is kept: run" \
       "\"bash scripts/$again\" again to carry on from there. If the machine ran out of memory," \
       "set fewer jobs, for example MARVO_JOBS=2." >&2
fi
exit "$status"
