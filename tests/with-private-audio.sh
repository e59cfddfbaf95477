#!/bin/sh
# A private PulseAudio server whose only output is a null sink, so tests that
# play sound go through the real audio code and are heard by nobody:
#
#   with-private-audio.sh start DIR     start it in DIR (CTest's fixture)
#   with-private-audio.sh stop DIR      stop the one started in DIR
#   with-private-audio.sh env DIR       print the clients' environment, one
#                                       NAME=VALUE a line
#   with-private-audio.sh run CMD...    CMD against a server in a fresh
#                                       folder, then stop it (a test program
#                                       run by hand)
#
# The clients' environment points every way out at nothing the desktop
# owns: PulseAudio (Qt's audio output, GStreamer's pulsesink; no autospawn
# once a server is named) at DIR's socket, ALSA's default device at a null
# device, PipeWire clients at a socket that does not exist, and GStreamer's
# sinks that would reach a device directly out of autoaudiosink's choice.
# Without the pulseaudio program there is no server: the tests then see no
# audio output device, which they handle, and still nothing is heard.
set -eu

here=$(cd "$(dirname "$0")" && pwd)

client_env() {
  echo "PULSE_SERVER=unix:$1/native"
  echo "ALSA_CONFIG_PATH=$here/silent-alsa.conf"
  echo "PIPEWIRE_REMOTE=$1/no-pipewire"
  echo "GST_PLUGIN_FEATURE_RANK=alsasink:NONE,pipewiresink:NONE,jackaudiosink:NONE,osssink:NONE,oss4sink:NONE,openalsink:NONE"
}

stop() {
  dir=$1
  [ -f "$dir/pid" ] || return 0
  pid=$(cat "$dir/pid")
  rm -f "$dir/pid"
  # Only a pulseaudio process: the number may have been reused since.
  if [ -n "$pid" ] && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = pulseaudio ]; then
    kill "$pid"
    i=0
    while kill -0 "$pid" 2>/dev/null && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
  fi
}

start() {
  dir=$1
  mkdir -p "$dir"
  chmod 700 "$dir"
  stop "$dir"  # one left over from an interrupted run
  if ! command -v pulseaudio >/dev/null 2>&1; then
    echo "with-private-audio: pulseaudio is not installed; the tests see no audio output device" >&2
    return 0
  fi
  rm -f "$dir/native" "$dir/log"
  # Its own home, runtime and state folders: the user's PulseAudio settings,
  # cookie and server stay untouched. No session bus: a desktop server holds
  # the bus name a second user server would claim and end on. No modules
  # but the socket and the null sink (-n skips default.pa, which would look
  # for sound cards), and none loadable later; no realtime scheduling
  # (asked of rtkit over the system bus).
  env HOME="$dir" XDG_CONFIG_HOME="$dir/config" XDG_RUNTIME_DIR="$dir" PULSE_RUNTIME_PATH="$dir" \
      PULSE_STATE_PATH="$dir/state" DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/no-bus" \
    pulseaudio --daemonize=yes --use-pid-file=yes --system=false -n --exit-idle-time=-1 \
      --realtime=no --high-priority=no --disallow-module-loading=yes --log-target="file:$dir/log" \
      -L "module-native-protocol-unix socket=$dir/native auth-anonymous=1" \
      -L "module-null-sink sink_name=liedtaster_tests sink_properties=device.description=Liedtaster-Tests" \
    || { cat "$dir/log" >&2 2>/dev/null; echo "with-private-audio: the private sound server did not start" >&2; return 1; }
  # The daemon returns once its socket is listening.
  [ -S "$dir/native" ] || { echo "with-private-audio: no socket at $dir/native" >&2; return 1; }
}

mode=${1:-}
case "$mode" in
start|stop|env)
  [ $# -eq 2 ] || { echo "usage: $0 $mode DIR" >&2; exit 2; }
  case "$mode" in
  start) start "$2" ;;
  stop) stop "$2" ;;
  env) client_env "$2" ;;
  esac
  ;;
run)
  shift
  [ $# -gt 0 ] || { echo "usage: $0 run COMMAND [ARGUMENT...]" >&2; exit 2; }
  # Short: a socket's path has room for about 100 bytes.
  dir=$(mktemp -d "${TMPDIR:-/tmp}/liedtaster-audio.XXXXXX")
  trap 'stop "$dir"; rm -rf "$dir"' EXIT
  trap 'exit 130' INT TERM
  start "$dir"
  # shellcheck disable=SC2163  # each line is NAME=VALUE, exported as it is
  while IFS= read -r assignment; do export "$assignment"; done <<EOF
$(client_env "$dir")
EOF
  status=0
  "$@" || status=$?
  exit "$status"
  ;;
*)
  echo "usage: $0 start DIR | stop DIR | env DIR | run COMMAND [ARGUMENT...]" >&2
  exit 2
  ;;
esac
