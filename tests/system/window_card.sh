#!/bin/sh
# Runs tribute-sdl in a real X window under Xvfb and checks, from screenshots taken while the second
# title card holds still, that its four lines stand in place and in the faded-in white.
set -u
binary=$1
display=:$(( 90 + $$ % 500 ))
work=$(mktemp -d)
trap 'kill $demo $xvfb 2>/dev/null; rm -rf "$work"' EXIT
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
export DISPLAY=$display
for i in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
"$binary" >"$work/out.txt" &
demo=$!
window=
for i in $(seq 100); do
  window=$(xwininfo -root -tree 2>/dev/null | awk '/"tribute-sdl"/ {print $1; exit}')
  [ -n "$window" ] && break
  sleep 0.05
done
[ -n "$window" ] || { echo "no tribute-sdl window appeared"; exit 1; }
# Card 1 lasts 4.2 s and card 2 is fully in from 5.2 s to 7.3 s after the window opens.
sleep 5.4
expected_box="155x226+154+146"
result="no screenshot"
for i in 1 2 3 4 5 6; do
  import -window "$window" "$work/shot.png" 2>/dev/null || { sleep 0.25; continue; }
  colours=$(convert "$work/shot.png" -unique-colors txt:- | grep -c '^[0-9]')
  white=$(convert "$work/shot.png" -format '%[fx:maxima.r*255]' info:)
  box=$(convert "$work/shot.png" -colorspace gray -threshold 50% -format '%@' info:)
  result="colours=$colours brightest=$white box=$box"
  if [ "$colours" = 2 ] && [ "$white" = 252 ] && [ "$box" = "$expected_box" ]; then
    echo "card 2 in place: $result"
    exit 0
  fi
  sleep 0.25
done
echo "card 2 not seen as expected (want 2 colours, brightest 252, box $expected_box): $result"
exit 1
