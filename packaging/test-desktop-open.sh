#!/bin/sh
# Installs a build into a throwaway home as the README shows
# (cmake --install BUILD --prefix ~/.local) and checks what a desktop makes
# of it: an UltraStar song (*.txt with a #TITLE: line) is text/x-ultrastar,
# any other text file stays text/plain, and Liedtaster is the default program
# for songs and MIDI files, which gio open and xdg-open start with the file.
# The program started is a stub of the same name, first on PATH, that notes
# its arguments: no window opens.
#   packaging/test-desktop-open.sh BUILD
# Needs cmake, shared-mime-info, desktop-file-utils, xdg-utils and
# libglib2.0-bin (gio).
set -eu
build=${1:?usage: $0 BUILD}
app_id=io.github.liedtaster.Liedtaster

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
home=$tmp/home
cmake --install "$build" --prefix "$home/.local" >/dev/null

# Nothing of the real user's desktop: own home, data, settings; the system's
# types (text/plain, audio/midi) still come from /usr/share. GNOME's way
# (gio) is what xdg-utils takes for a GNOME session.
export HOME="$home"
export XDG_DATA_HOME="$home/.local/share"
export XDG_CONFIG_HOME="$home/.config"
export XDG_DATA_DIRS="$XDG_DATA_HOME:/usr/local/share:/usr/share"
export XDG_CURRENT_DESKTOP=GNOME
export LC_ALL=C.UTF-8  # gio's messages as the checks read them
export XDG_RUNTIME_DIR="$tmp/run"
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS GIO_LAUNCHED_DESKTOP_FILE 2>/dev/null || true
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
update-mime-database "$XDG_DATA_HOME/mime"
update-desktop-database "$XDG_DATA_HOME/applications"

stub=$tmp/stub
mkdir -p "$stub"
cat >"$stub/Liedtaster" <<STUB
#!/bin/sh
printf '%s\n' "\$@" >"$tmp/started.part" && mv "$tmp/started.part" "$tmp/started"
STUB
chmod +x "$stub/Liedtaster"
export PATH="$stub:$PATH"

failed=0
fail() { echo "FAILED: $*" >&2; failed=1; }
expect() {  # what, got, wanted
  if [ "$2" = "$3" ]; then echo "ok: $1 is $3"; else fail "$1 is '$2', not '$3'"; fi
}

songs=$tmp/Lieder
mkdir -p "$songs"
printf '#TITLE:Lied\n#BPM:120\n: 0 1 0 la\nE\n' >"$songs/lied.txt"
printf '#ARTIST:Jemand\r\n#TITLE:Lied\r\n: 0 1 0 la\r\nE\r\n' >"$songs/kuenstler zuerst.txt"
printf 'Brot\nMilch\n' >"$songs/einkauf.txt"
printf '# TITLE: ein Titel, aber kein Lied\n' >"$songs/notiz.txt"
# Another kind of file keeps its type, whatever its first line.
printf '#TITLE: Markdown\n' >"$songs/notiz.md"
# A MIDI header and an empty track.
printf 'MThd\000\000\000\006\000\000\000\001\001\340MTrk\000\000\000\004\000\377\057\000' >"$songs/lied.mid"
cp "$songs/lied.mid" "$songs/lied.kar"
# The same in a RIFF MIDI wrapper: "RIFF", size, "RMID", its data chunk.
{ printf 'RIFF\046\000\000\000RMIDdata\032\000\000\000'; cat "$songs/lied.mid"; } >"$songs/lied.rmi"

for name in lied.txt "kuenstler zuerst.txt"; do
  expect "the type of $name" "$(xdg-mime query filetype "$songs/$name")" text/x-ultrastar
done
for name in einkauf.txt notiz.txt; do
  expect "the type of $name" "$(xdg-mime query filetype "$songs/$name")" text/plain
done
expect "the type of notiz.md" "$(xdg-mime query filetype "$songs/notiz.md")" text/markdown
for name in lied.mid lied.kar lied.rmi; do
  expect "the type of $name" "$(xdg-mime query filetype "$songs/$name")" audio/midi
done
for type in text/x-ultrastar audio/midi audio/x-midi; do
  expect "the default program for $type" "$(xdg-mime query default "$type")" "$app_id.desktop"
done
expect "gio's default for text/x-ultrastar" \
  "$(gio mime text/x-ultrastar | sed -n 's/^Default application for .*: //p')" "$app_id.desktop"
# An ordinary text file is not ours.
if gio mime text/plain | grep -q "$app_id"; then fail "Liedtaster handles text/plain"; fi

# Opening a file starts the program with the file's path.
started() {  # opener, file
  rm -f "$tmp/started"
  # shellcheck disable=SC2086 # the opener is a command with its words
  $1 "$2" >/dev/null 2>&1 || true
  i=0
  while [ ! -f "$tmp/started" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
  cat "$tmp/started" 2>/dev/null || echo "(not started)"
}
for opener in "gio open" xdg-open; do
  for name in lied.txt lied.mid lied.rmi; do
    expect "the program $opener starts for $name" "$(started "$opener" "$songs/$name")" "$songs/$name"
  done
done

[ "$failed" -eq 0 ] && echo "desktop opening: all checks passed"
exit "$failed"
