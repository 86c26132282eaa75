#!/bin/sh
# timeline_report.sh -- a paced run's notes against the reference timeline, for bench/timeline.sh and
# bench/win_timeline.sh: per scene its measured length, the reference and their ratio; the whole run;
# how late the presents reached the window; how long SDL's flips and palette calls took; the main
# thread's processor time outside SDL.
# Usage: bench/timeline_report.sh REFERENCE TIMING (bench_timeline_reference's output, the notes of the
# Linux timing shim or the Windows stand-in SDL.dll)
set -eu
reference=$1
timing=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The middle and the 95th of a sorted column of numbers.
percentiles() { sort -n "$1" | awk '{ v[n++] = $1 } END { printf "median %.2f ms, 95th percentile %.2f ms", v[int(n / 2)], v[int(n * 95 / 100)] }'; }
awk -v late_file="$work/late.txt" -v flip_file="$work/flip.txt" -v colour_file="$work/colour.txt" '
BEGIN { scenes = 0; refs = 0; flips = 0; colour_refs = 0; colours = 0 }
FNR == NR && $1 == "scene" { name[scenes] = $2; start[scenes] = $3; end[scenes] = $4; first[scenes] = $5; scenes++; next }
FNR == NR && $1 == "present" { ref[refs++] = $2; next }
FNR == NR && $1 == "colours" { colour_at[colour_refs] = $2; colour_until[colour_refs++] = $3; next }
FNR == NR && $1 == "ticks_per_second" { tps = $2; next }
FNR == NR { next }
$1 == "M" { mode = $2 }
$1 == "F" { flip[flips++] = $2; print $3 / 1e6 > flip_file }
$1 == "C" { colour[colours++] = $2; print $3 / 1e6 > colour_file }
$1 == "Q" { quit = $2 }
$1 == "T" { cpu = $2; inside = $3 }
END {
    if (flips != refs) { printf "%d presents measured, %d on the timeline\n", flips, refs; exit 1 }
    printf "%-16s %10s %10s %8s\n", "scene", "reference", "measured", "ratio"
    worst = 0
    for (k = 0; k < scenes; k++) {
        from_ref = k == 0 ? 0 : ref[first[k]]
        to_ref = k + 1 < scenes ? ref[first[k + 1]] : end[scenes - 1]
        from = k == 0 ? mode : flip[first[k]]
        to = k + 1 < scenes ? flip[first[k + 1]] : quit
        r = (to_ref - from_ref) / tps; m = (to - from) / 1e9
        printf "%-16s %9.3fs %9.3fs %8.4f\n", name[k], r, m, m / r
        d = m / r - 1; if (d < 0) d = -d; if (d > worst) worst = d
    }
    r = end[scenes - 1] / tps; m = (quit - mode) / 1e9
    printf "%-16s %9.3fs %9.3fs %8.4f\n", "whole run", r, m, m / r
    printf "largest scene deviation %.3f %%\n", 100 * worst
    period = 1e9 / 70; within = 0; largest = -1e18; earliest = 1e18
    for (i = 0; i < flips; i++) {
        late = flip[i] - mode - ref[i] * 1e9 / tps
        print late / 1e6 > late_file
        if (late > largest) { largest = late; largest_at = i }
        if (late < earliest) earliest = late
        if (late <= period) within++
    }
    printf "presents: %d, %.1f %% within one retrace period (14.29 ms) of their time; largest lateness %.2f ms (present %d), earliest %.2f ms\n",
           flips, 100 * within / flips, largest / 1e6, largest_at, earliest / 1e6
    printf "SDL calls: %d flips, %d palette calls (%d on the timeline)\n", flips, colours, colour_refs
    if (colours == colour_refs) {
        # A palette call counts as on screen when SDL_SetColors returned: for a wait, before its end.
        in_time = 0; largest = -1e18
        for (i = 0; i < colours; i++) {
            late = colour[i] - mode - colour_at[i] * 1e9 / tps
            if (late > largest) largest = late
            if (colour[i] - mode <= colour_until[i] * 1e9 / tps + (colour_until[i] == colour_at[i] ? period : 0)) in_time++
        }
        printf "palette calls: %.1f %% on screen before the end of their wait (presents: within a period), largest lateness %.2f ms\n",
               100 * in_time / colours, largest / 1e6
    }
    printf "main thread: %.2f s of processor time, %.2f s inside SDL, %.2f %% of a core outside SDL\n",
           cpu / 1e9, inside / 1e9, 100 * (cpu - inside) / (quit - mode)
}' "$reference" "$timing"
echo "lateness: $(percentiles "$work/late.txt")"
echo "SDL_Flip: $(percentiles "$work/flip.txt"); SDL_SetColors: $(percentiles "$work/colour.txt")"
