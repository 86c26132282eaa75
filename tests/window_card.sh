#!/bin/sh
# Runs a build of the demo in a real X window under Xvfb and checks, from screenshots taken while the
# second title card holds still, that its four lines stand in place in the faded-in white.
# Usage: window_card.sh BINARY WINDOW-NAME BRIGHTEST (252 for 8-bit palette units, 255 for the 6-bit DAC)
set -u
binary=$1
name=$2
brightest=$3
work=$(mktemp -d)
demo=
trap 'kill -KILL $demo 2>/dev/null; wait $demo 2>/dev/null; kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
# Xvfb picks a free display number itself and writes it once it is ready.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
for i in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=:$(head -n 1 "$work/display")
"$binary" >"$work/out.txt" &
demo=$!
window=
for i in $(seq 200); do
  window=$(timeout 10 xwininfo -root -tree 2>/dev/null | awk -v name="\"$name\"" 'index($0, name) {print $1; exit}')
  [ -n "$window" ] && break
  sleep 0.05
done
[ -n "$window" ] || { echo "no window \"$name\" appeared"; exit 1; }
# Card 1 lasts 4.2 s and card 2 is fully in from 5.2 s to 7.3 s after the window opens. A busy machine
# may have seen the window late or hold the demo up (a stall moves the rest of the run on), so the
# screenshots go on from the end of card 1 until card 2 is seen whole or 20 s have gone by: only card 2,
# all in, has those two colours in that box.
sleep 4.2
expected_box="155x226+154+146"
result="no screenshot"
until=$(( $(date +%s) + 20 ))
while [ "$(date +%s)" -lt "$until" ]; do
  # import given a window that has gone (the demo ended, or made its window anew) waits for a click on
  # the screen: bounded, and the window looked up again, or the demo's end said.
  if [ -z "$window" ] || ! timeout 10 import -window "$window" "$work/shot.png" 2>/dev/null; then
    kill -0 $demo 2>/dev/null || { wait $demo; echo "the demo ended (status $?) before card 2 was seen: $result"; cat "$work/out.txt"; exit 1; }
    window=$(timeout 10 xwininfo -root -tree 2>/dev/null | awk -v name="\"$name\"" 'index($0, name) {print $1; exit}')
    result="the window was gone at a screenshot"
    sleep 0.25
    continue
  fi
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
echo "card 2 not seen as expected in 20 s of screenshots (want 2 colours, brightest $brightest, box $expected_box): $result"
exit 1
