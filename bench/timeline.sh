#!/bin/sh
# timeline.sh -- tribute-sdl at its default pace in a real X window (Xvfb) against the reference timeline:
# per scene its measured length, the reference and their ratio; the whole run; how late the presents
# reached the window (never early); how long SDL's flips and palette calls took; the main thread's
# processor time outside SDL. Targets: every scene within 1 %, the whole run within 0.5 %, 95 % of
# presents within one retrace period, under 5 % of a core outside SDL.
# A scene runs from its first present to the next scene's first present (the title cards from the
# mode set, the picture to SDL_Quit), the same on the timeline. A present counts when SDL_Flip returned.
# Usage: bench/timeline.sh TRIBUTE-SDL SHIM REFERENCE
#   e.g. bench/timeline.sh build/test/tribute-sdl build/test/tests/system/libsdl_timing_shim.so \
#        build/test/bench/bench_timeline_reference
#   pinned to two cores: taskset -c 0,1 bench/timeline.sh ...
set -eu
binary=$1
shim=$2
reference=$3
work=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
"$reference" >"$work/reference.txt"
# Xvfb picks a free display number itself and writes it once it is ready.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
for i in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n 1 "$work/display")
LD_PRELOAD=$shim TRIBUTE_SDL_TIMING=$work/timing.txt "$binary" >/dev/null
sh "$(dirname "$0")/timeline_report.sh" "$work/reference.txt" "$work/timing.txt"
