#!/bin/sh
# timeline.sh -- tribute-sdl at its default pace in a real X window (Xvfb) against the reference timeline:
# per scene its measured length, the reference and their ratio; the whole run; how late the presents
# reached the window; the main thread's processor time outside SDL. Targets: every scene within 1 %,
# the whole run within 0.5 %, 95 % of presents within one retrace period, under 5 % of a core outside SDL.
# A scene runs from its first present to the next scene's first present (the title cards from the
# mode set, the picture to SDL_Quit), the same on the timeline.
# Usage: bench/timeline.sh TRIBUTE-SDL SHIM REFERENCE
#   e.g. bench/timeline.sh build/test/tribute-sdl build/test/tests/system/libsdl_timing_shim.so \
#        build/test/bench/bench_timeline_reference
#   pinned to two cores: taskset -c 0,1 bench/timeline.sh ...
set -eu
binary=$1
shim=$2
reference=$3
display=:$(( 100 + ($$ + 200) % 800 ))
work=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
"$reference" >"$work/reference.txt"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
export DISPLAY=$display
for i in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
LD_PRELOAD=$shim TRIBUTE_SDL_TIMING=$work/timing.txt "$binary" >/dev/null
awk '
BEGIN { scenes = 0; refs = 0; flips = 0 }
FNR == NR && $1 == "scene" { name[scenes] = $2; start[scenes] = $3; end[scenes] = $4; first[scenes] = $5; scenes++; next }
FNR == NR && $1 == "present" { ref[refs++] = $2; next }
FNR == NR && $1 == "ticks_per_second" { tps = $2; next }
FNR == NR { next }
$1 == "M" { mode = $2 }
$1 == "F" { flip[flips++] = $2 }
$1 == "Q" { quit = $2 }
$1 == "T" { cpu = $2; inside = $3 }
END {
    if (flips != refs) { printf "%d presents measured, %d on the timeline\n", flips, refs; exit 1 }
    printf "%-12s %10s %10s %8s\n", "scene", "reference", "measured", "ratio"
    worst = 0
    for (k = 0; k < scenes; k++) {
        from_ref = k == 0 ? 0 : ref[first[k]]
        to_ref = k + 1 < scenes ? ref[first[k + 1]] : end[scenes - 1]
        from = k == 0 ? mode : flip[first[k]]
        to = k + 1 < scenes ? flip[first[k + 1]] : quit
        r = (to_ref - from_ref) / tps; m = (to - from) / 1e9
        printf "%-12s %9.3fs %9.3fs %8.4f\n", name[k], r, m, m / r
        d = m / r - 1; if (d < 0) d = -d; if (d > worst) worst = d
    }
    r = end[scenes - 1] / tps; m = (quit - mode) / 1e9
    printf "%-12s %9.3fs %9.3fs %8.4f\n", "whole run", r, m, m / r
    period = 1e9 / 70; within = 0; largest = -1e18
    for (i = 0; i < flips; i++) {
        late = flip[i] - mode - ref[i] * 1e9 / tps
        if (late > largest) { largest = late; largest_at = i }
        if (late <= period) within++
    }
    printf "presents: largest lateness %.2f ms (present %d), %.1f %% within one retrace period (14.29 ms)\n",
           largest / 1e6, largest_at, 100 * within / flips
    printf "main thread: %.2f s of processor time, %.2f s inside SDL, %.2f %% of a core outside SDL\n",
           cpu / 1e9, inside / 1e9, 100 * (cpu - inside) / (quit - mode)
    printf "largest scene deviation %.3f %%\n", 100 * worst
}' "$work/reference.txt" "$work/timing.txt"
