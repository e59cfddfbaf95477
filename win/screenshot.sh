#!/usr/bin/env bash
# Makes docs/screenshot-windows.png: Liedtaster.exe under Wine with its X
# driver, in a Wine desktop on a private Xvfb, a song opened from the command
# line and "Optimieren" clicked. Run by hand after ./build.sh windows (needs
# xvfb, xdotool, x11-utils and imagemagick); the picture is committed.
set -euo pipefail
cd "$(dirname "$0")/.."
exe=build-windows/app/Liedtaster.exe
[ -f "$exe" ] || { echo "no $exe: run ./build.sh windows first" >&2; exit 1; }
wine=/usr/lib/wine/wine64
# A prefix of its own: the tests' prefix has no display driver.
export WINEPREFIX="$PWD/build-windows/wine-x11" WINEDEBUG=-all LC_ALL=C.UTF-8
export DISPLAY=:57
width=1024 height=640

Xvfb "$DISPLAY" -screen 0 "${width}x${height}x24" -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap '/usr/lib/wine/wineserver -k 2>/dev/null || true; kill "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done

[ -f "$WINEPREFIX/system.reg" ] || "$wine" wineboot -i
# Wine does not find the fonts of Debian's fonts-wine by itself: Tahoma for
# the window, Marlett for the caption buttons.
cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"

"$wine" explorer /desktop=Liedtaster,${width}x${height} "$exe" \
  "Z:$(tr / '\\' <<<"$PWD/tests/data/songs/o-christmas-tree.txt")" >/dev/null 2>&1 &
# The main window: the X window of that title as large as the window (the
# task switcher has one of the same name).
window="" x=0 y=0 w=0 h=0
for _ in $(seq 1 600); do
  for candidate in $(xdotool search --name '^Liedtaster v2\.1$' 2>/dev/null); do
    info=$(xwininfo -id "$candidate")
    w=$(sed -n 's/.*Width: *//p' <<<"$info")
    if [ "$w" -ge 904 ]; then
      window=$candidate
      x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
      y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
      h=$(sed -n 's/.*Height: *//p' <<<"$info")
      break 2
    fi
  done
  sleep 0.1
done
[ -n "$window" ] || { echo "the window did not appear" >&2; exit 1; }
# The client area lies inside a 3-pixel border, below the caption.
left=$((x + (w - 904) / 2)) top=$((y + h - 528 - (w - 904) / 2))
# "Optimieren": GroupBox6 at 208, 61, the button at 480, 16 inside, 64 x 22.
for _ in $(seq 1 100); do
  [ "$(xwininfo -id "$window" | sed -n 's/.*Map State: *//p')" = IsViewable ] && break
  sleep 0.1
done
xdotool mousemove $((left + 208 + 480 + 32)) $((top + 61 + 16 + 11)) click 1
xdotool mousemove $((x + w + 20)) $((y + 40))
# Until the output box shows the song (the picture stops changing).
previous=""
for _ in $(seq 1 50); do
  sleep 0.2
  current=$(import -window root -crop "${w}x${h}+${x}+${y}" png:- | md5sum)
  [ "$current" = "$previous" ] && break
  previous=$current
done
import -window root -crop "${w}x${h}+${x}+${y}" +repage docs/screenshot-windows.png
echo "docs/screenshot-windows.png: ${w}x${h}"
