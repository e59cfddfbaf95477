#!/usr/bin/env bash
# How often the melody voice of a MIDI file is found without names or
# lyrics, for every MIDI file under FOLDER whose melody is known (a track
# named MELODY, as in POP909, or lyrics the sung voice carries): each file
# stripped of texts and names, its tracks shuffled and channels renumbered
# with 5 fixed seeds (bench/MelodyAccuracy.cpp). Percentages per folder and
# kind of file; -v adds a line per file. Where bench/phrase_accuracy is
# built, the lines found without lyrics are measured against the karaoke
# files' own as well.
#   bench/melody-accuracy.sh FOLDER [-v]     (build folder: BUILD_DIR, default build)
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -ge 1 ] || { echo "usage: bench/melody-accuracy.sh FOLDER [-v]" >&2; exit 2; }
folder=$1
shift
build=${BUILD_DIR:-build}
[ -x "$build/bench/melody_accuracy" ] || { echo "$build/bench/melody_accuracy is not built" >&2; exit 2; }
"$build/bench/melody_accuracy" "$@" "$folder"
if [ -x "$build/bench/phrase_accuracy" ]; then
  echo
  "$build/bench/phrase_accuracy" "$folder"
fi
