#!/bin/sh
# Runs a build of the demo in a real X window under Xvfb and checks, from screenshots taken while the
# second title card holds still, that its four lines stand in place in the faded-in white.
# Usage: window_card.sh BINARY WINDOW-NAME BRIGHTEST (252 for 8-bit palette units, 255 for the 6-bit DAC)
set -u
binary=$1
name=$2
brightest=$3
display=:$(( 100 + $$ % 800 ))
work=$(mktemp -d)
trap 'kill -KILL $demo 2>/dev/null; wait $demo 2>/dev/null; kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
export DISPLAY=$display
for i in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
"$binary" >"$work/out.txt" &
demo=$!
window=
for i in $(seq 100); do
  window=$(xwininfo -root -tree 2>/dev/null | awk -v name="\"$name\"" 'index($0, name) {print $1; exit}')
  [ -n "$window" ] && break
  sleep 0.05
done
[ -n "$window" ] || { echo "no window \"$name\" appeared"; exit 1; }
# Card 1 lasts 4.2 s and card 2 is fully in from 5.2 s to 7.3 s after the window opens.
sleep 5.4
expected_box="155x226+154+146"
result="no screenshot"
for i in 1 2 3 4 5 6; do
  import -window "$window" "$work/shot.png" 2>/dev/null || { sleep 0.25; continue; }
  size=$(convert "$work/shot.png" -format '%wx%h' info:)
  colours=$(convert "$work/shot.png" -unique-colors txt:- | grep -c '^[0-9]')
  white=$(convert "$work/shot.png" -format '%[fx:maxima.r*255]' info:)
  box=$(convert "$work/shot.png" -colorspace gray -threshold 50% -format '%@' info:)
  result="size=$size colours=$colours brightest=$white box=$box"
  if [ "$colours" = 2 ] && [ "$white" = "$brightest" ] && [ "$box" = "$expected_box" ]; then
    echo "card 2 in place: $result"
    exit 0
  fi
  sleep 0.25
done
echo "card 2 not seen as expected (want 2 colours, brightest $brightest, box $expected_box): $result"
exit 1
