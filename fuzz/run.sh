#!/usr/bin/env bash
# Runs each fuzz target for a fixed time on a copy of its seed corpus.
#   fuzz/run.sh BUILD_DIR SECONDS
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1
seconds=${2:-60}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/song" "$work/integer" "$work/midi"
cp "$here"/corpus/song/* "$work/song/"
cp "$here"/corpus/integer/* "$work/integer/"
cp "$here"/corpus/midi/* "$work/midi/"
# The real song files, behind a settings header: item 0, transposition 0, all options on.
songs="$here/../tests/data/songs"
if [ -d "$songs" ]; then
  for f in "$songs"/*.txt; do
    { printf '\000\000\007'; cat "$f"; } > "$work/song/real-$(basename "$f")"
  done
fi

for target in song integer midi; do
  echo "fuzz_$target: ${seconds}s"
  "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len=8192 -timeout=10 \
    -artifact_prefix="$work/" "$work/$target" 2>&1 | tail -n 3
  # libFuzzer exits non-zero on a finding; set -e stops here then.
done
echo "fuzzing: no findings"
