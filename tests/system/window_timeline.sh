#!/bin/sh
# Runs tribute-sdl at its default pace in a real X window under Xvfb, with the timing shim noting each
# flip and palette call, and checks the pace against the reference timeline with generous bounds: the
# scroller (presents 807 to 2797, 28.4 s on the timeline, 3 s unpaced) lasts at least 20 s, and the
# closing fade (the palette calls after the last present, 1.26 s on the timeline, 2.9 s with a window
# repaint for every write) lasts under 2 s. The whole run (87.03 s on the timeline) stays within 80 to 100 s.
# Usage: window_timeline.sh TRIBUTE-SDL SHIM
set -u
binary=$1
shim=$2
work=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
# Xvfb picks a free display number itself and writes it once it is ready.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
for i in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=:$(head -n 1 "$work/display")
LD_PRELOAD=$shim TRIBUTE_SDL_TIMING=$work/timing.txt "$binary" >"$work/out.txt" 2>"$work/err.txt"
status=$?
[ "$status" -eq 0 ] || { echo "exit status $status"; cat "$work/err.txt"; exit 1; }
[ -s "$work/timing.txt" ] || { echo "the shim wrote no timing"; exit 1; }
awk '
$1 == "M" { mode = $2 }
$1 == "F" { flip[flips++] = $2; colours_since_flip = 0 }
$1 == "C" { if (flips > 0 && colours_since_flip++ == 0) first_colour_after_flip = $2 }
$1 == "Q" { quit = $2 }
END {
    if (flips != 2918) { printf "%d flips, expected 2918\n", flips; exit 1 }
    scroller = (flip[2797] - flip[807]) / 1e9
    fade = (quit - first_colour_after_flip) / 1e9
    whole = (quit - mode) / 1e9
    printf "scroller %.2f s (at least 20), closing fade %.2f s (under 2), whole run %.2f s (80 to 100)\n", scroller, fade, whole
    if (scroller < 20 || fade >= 2 || whole < 80 || whole > 100) exit 1
}' "$work/timing.txt"
