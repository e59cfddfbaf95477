#!/usr/bin/env bash
# The page's extras that are made, not kept in git: the SoundFont the
# instrument plays (Debian's timgm6mb-soundfont, as the desktop preview uses)
# and the web app's icons from the program's SVG. Runs after the page is
# built into the output folder (default build-web beside web/).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here/../build-web}
mkdir -p "$out/icons" "$out/sound"

soundfont=/usr/share/sounds/sf2/TimGM6mb.sf2
if [[ ! -f $soundfont ]]; then
  echo "build-extras: $soundfont missing (apt-get install timgm6mb-soundfont)" >&2
  exit 1
fi
cp "$soundfont" "$out/sound/TimGM6mb.sf2"

# FluidSynth compiled to wasm runs inside the audio worklet: its scripts are
# loaded there by URL, so they are copied as they are, not bundled.
synth=$here/node_modules/js-synthesizer
cp "$synth/externals/libfluidsynth-2.4.6.js" "$out/sound/libfluidsynth.js"
cp "$synth/dist/js-synthesizer.worklet.min.js" "$out/sound/js-synthesizer.worklet.js"

svg=$here/../packaging/io.github.liedtaster.Liedtaster.svg
for size in 192 512; do
  rsvg-convert -w "$size" -h "$size" -o "$out/icons/icon-$size.png" "$svg"
done
# What the service worker keeps for offline use from its first start: every
# file of the page but the SoundFont (kept once it is first used) and this
# list itself.
(cd "$out" && find . -type f ! -name precache.json ! -name sw.js ! -name '*.sf2' ! -name '*.map' -printf '%P\n' | LC_ALL=C sort |
  python3 -c 'import json, sys; print(json.dumps(["./"] + [l.strip() for l in sys.stdin if l.strip()]))') \
  >"$out/precache.json"
# The worker's cache is named after the page's files: a changed page is a new
# worker, which drops the old cache (the SoundFont's own cache stays).
version=$(cd "$out" && find . -type f ! -name sw.js ! -name '*.sf2' ! -name '*.map' -print0 | LC_ALL=C sort -z |
  xargs -0 sha256sum | sha256sum | cut -c1-16)
sed -i "s/__LIEDTASTER_VERSION__/$version/" "$out/sw.js"
