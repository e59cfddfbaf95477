#!/bin/sh
# The delay from a key press to its sound (key-latency-bench), on a
# PulseAudio server of its own whose only output is a null sink: it works
# without a sound card and leaves any running sound server alone.
#
#   bench/key-latency.sh [BUILD_DIR] [PRESSES] [TEMPLATE_ITEM]
#
# Needs the packages pulseaudio and pulseaudio-utils (pactl).
set -eu
build=${1:-build}
presses=${2:-100}
item=${3:-1}
bench="$build/bench/key-latency-bench"
[ -x "$bench" ] || { echo "$bench is missing: cmake --build $build --target key-latency-bench" >&2; exit 1; }
for tool in pulseaudio pactl; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: apt-get install pulseaudio pulseaudio-utils" >&2; exit 1; }
done

dir=$(mktemp -d)
server=""
cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
    rm -rf "$dir"
}
trap cleanup EXIT INT TERM

# Its runtime, state and configuration folders are private; -n skips the
# default module list (no hardware is probed), the socket takes any client.
mkdir -p -m 700 "$dir/run" "$dir/config"
export XDG_RUNTIME_DIR="$dir/run" XDG_CONFIG_HOME="$dir/config" PULSE_STATE_PATH="$dir/state"
pulseaudio -n --daemonize=no --use-pid-file=no --exit-idle-time=-1 --log-target=stderr --log-level=error \
    --load="module-native-protocol-unix socket=$dir/native auth-anonymous=1" \
    --load="module-null-sink sink_name=liedtaster_null rate=44100 format=s16le channels=2" \
    2>"$dir/pulseaudio.log" &
server=$!
export PULSE_SERVER="unix:$dir/native"
tries=0
until pactl info >/dev/null 2>&1; do
    tries=$((tries + 1))
    if [ "$tries" -gt 50 ] || ! kill -0 "$server" 2>/dev/null; then
        echo "PulseAudio did not start:" >&2
        cat "$dir/pulseaudio.log" >&2
        exit 1
    fi
    sleep 0.1
done
pactl set-default-sink liedtaster_null

# What the server adds after the hand-over, asked while the bench plays.
QT_QPA_PLATFORM=offscreen "$bench" "$presses" "$item" &
bench_pid=$!
sleep 2
pactl list sink-inputs | sed -n 's/^[[:space:]]*\(Buffer Latency\|Sink Latency\):/server \1:/p'
wait "$bench_pid"
