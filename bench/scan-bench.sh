#!/usr/bin/env bash
# Ranking a collection: `liedtaster-cli scan` over 2,000 generated songs of
# 500 notes with all 5 templates, whole process, with 1 and 2 jobs, against
# a shell loop running `liedtaster-cli --optimise --template N FILE` once
# per song and template. One hyperfine run measures all three; then the
# scan with --key-changes against the plain one, time and peak memory.
#   bench/scan-bench.sh [BUILD_DIR] [SONGS] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
songs=${2:-2000}
runs=${3:-5}
warmup=${SCAN_BENCH_WARMUP:-1}
cli=$(realpath "$build/app/liedtaster-cli")
gen=$(realpath "$build/bench/gen-song")
command -v hyperfine > /dev/null || { echo "hyperfine is missing (apt-get install hyperfine)" >&2; exit 2; }

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/songs"
"$gen" 500 > "$dir/song.txt"
for i in $(seq -w 1 "$songs"); do
  { echo "#TITLE:Lied $i"; cat "$dir/song.txt"; } > "$dir/songs/lied$i.txt"
done
cat > "$dir/loop.sh" <<LOOP
for f in "$dir"/songs/*.txt; do
  for t in 0 1 2 3 4; do
    "$cli" --optimise --template "\$t" "\$f" > /dev/null 2>&1
  done
done
LOOP

hyperfine --warmup "$warmup" --runs "$runs" --export-markdown "${SCAN_BENCH_MARKDOWN:-/dev/null}" \
  -n "scan --jobs 1" "'$cli' scan --jobs 1 --format csv '$dir/songs' > /dev/null" \
  -n "scan --jobs 2" "'$cli' scan --jobs 2 --format csv '$dir/songs' > /dev/null" \
  -n "shell loop" "bash '$dir/loop.sh'"

# With key changes: time, and peak memory of one scan (it must stay that of
# a plain scan: the optimiser per song once fragmented the heap to 725 MB).
hyperfine --warmup "$warmup" --runs "$runs" \
  -n "scan --jobs 1" "'$cli' scan --jobs 1 --format csv '$dir/songs' > /dev/null" \
  -n "scan --jobs 1 --key-changes" "'$cli' scan --jobs 1 --format csv --key-changes '$dir/songs' > /dev/null"
for options in "" "--key-changes"; do
  # shellcheck disable=SC2086
  /usr/bin/time -f "peak memory, scan --jobs 1 $options: %M KiB" \
    "$cli" scan --jobs 1 --format csv $options "$dir/songs" > /dev/null
done
