#!/usr/bin/env bash
# Runs a test command N times and reports how many runs passed; the output
# of each failed run is kept in a log beside the report.
#   tests/repeat.sh N COMMAND [ARGUMENT...]
# Exits 0 only when every run passed.
set -uo pipefail
if [ $# -lt 2 ] || ! [[ $1 =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: tests/repeat.sh N COMMAND [ARGUMENT...]" >&2
  exit 2
fi
runs=$1
shift
logs=$(mktemp -d "${TMPDIR:-/tmp}/repeat.XXXXXX")
passed=0
for i in $(seq "$runs"); do
  if "$@" >"$logs/run-$i.log" 2>&1; then
    passed=$((passed + 1))
    rm -f "$logs/run-$i.log"
  else
    echo "run $i of $runs failed: $logs/run-$i.log" >&2
  fi
done
echo "$passed of $runs passed: $*"
[ "$passed" -eq "$runs" ] && rmdir "$logs" 2>/dev/null
[ "$passed" -eq "$runs" ]
