#!/bin/sh
# whole_run.sh PREFIX WIN-DIR STANDIN REFERENCE DEMO-FRAMES -- tribute-sdl.exe at its default pace
# under wine in a copy of PREFIX of its own, the whole demo, with the stand-in SDL.dll noting each flip
# and palette call: the closing message (its CRLF line ends stripped) and status 0; each scene's length
# against the reference timeline, short by 0.4 s at most and long by 0.4 s or 45 % at most (a busy
# machine may fall behind; a scene from its first present to the next scene's, the title cards from the
# mode set, the picture to SDL_Quit); and, while the run goes, screenshots of the window in the still
# moments (the three title cards, the end of the wipes, the credits, the whole picture) equal to the
# memory back-end's frames pixel for pixel. The flight's hold is not compared: its stars come from
# the C library's rand, which Windows' draws other numbers from than the build machine's.
set -u
made_prefix=$1
win_dir=$2
standin=$3
reference=$4
demo_frames=$5
work=$(mktemp -d)
. "$(dirname "$0")/win_session.sh"
trap 'kill -KILL $demo 2>/dev/null; win_cleanup' EXIT
win_own_prefix "$made_prefix" || exit 1
demo=
failed=0

"$reference" >"$work/reference.txt" || exit 1
mkdir "$work/expected"
"$demo_frames" --holds "$work/expected" >/dev/null || exit 1
# The program's folder: the stand-in takes SDL.dll's name and loads the real one by its new name.
mkdir "$work/run"
cp "$win_dir/tribute-sdl.exe" "$win_dir/SDL2.dll" "$work/run/"
cp "$win_dir/SDL.dll" "$work/run/SDL_real.dll"
cp "$standin" "$work/run/SDL.dll"

win_start_display || exit 1
# Under wine, SDL's Direct3D renderer runs on the processor (llvmpipe) and a palette call costs
# several milliseconds; the software renderer shows the same pixels.
(cd "$work/run" && SDL_RENDER_DRIVER=software TRIBUTE_SDL_TIMING=timing.txt wine tribute-sdl.exe >out.txt 2>err.txt) &
demo=$!
window=$(win_window tribute) || { echo "no window \"tribute\" appeared"; exit 1; }

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
flips() { n=$(grep -c '^F' "$work/run/timing.txt" 2>/dev/null); echo "${n:-0}"; }
notes() { n=$(wc -l < "$work/run/timing.txt" 2>/dev/null); echo "${n:-0}"; }
tps=$(sed -n "s/^ticks_per_second //p" "$work/reference.txt")
# For each hold but the flight's: once the present before it is on the notes (looked for every 20 ms),
# screenshots while the notes stand still, until one equals the memory back-end's frame or the next present
# comes. The hold is a wait of a second or more after the palette steps that follow that present, and
# no flip or palette call is noted through it; a screenshot counts when the notes had stood still for
# 150 ms before it and did not move while it was taken. So however late a busy machine runs the steps
# before the hold, the screenshot is of the hold; a still moment before it (a stall in the steps)
# shows another picture and the next one is tried.
grep '^hold' "$work/reference.txt" | while read -r _ k ticks ms present present_ticks; do
    [ "$k" = 3 ] && continue
    png=$work/expected/hold-$k.png
    while [ "$(flips)" -le "$present" ]; do
        kill -0 "$demo" 2>/dev/null || break 2
        sleep 0.02
    done
    result="no screenshot in a still moment"
    last=$(notes)
    still_since=$(now_ms)
    while kill -0 "$demo" 2>/dev/null && [ "$(flips)" -le $(( present + 1 )) ]; do
        n=$(notes)
        if [ "$n" != "$last" ]; then
            last=$n
            still_since=$(now_ms)
        elif [ $(( $(now_ms) - still_since )) -ge 150 ] &&
             timeout 10 import -window "$window" "$work/shot-$k.png" 2>/dev/null && [ "$(notes)" = "$n" ]; then
            result=$(compare -metric AE "$png" "$work/shot-$k.png" null: 2>&1)
            [ "$result" = 0 ] && break
        fi
        sleep 0.02
    done
    if [ "$result" = 0 ]; then
        echo "hold $k (${ms} ms, $(( ticks * 1000 / tps )) ms into the run): the window equals the memory back-end's frame"
    else
        # Kept beside the test for a look: the screenshot and the frame it should equal.
        cp "$work/shot-$k.png" "$PWD/whole_run-shot-$k.png" 2>/dev/null
        cp "$png" "$PWD/whole_run-expected-$k.png"
        echo "hold $k (${ms} ms, $(( ticks * 1000 / tps )) ms into the run): differs from the memory back-end's frame: $result pixels" \
             "(whole_run-shot-$k.png, whole_run-expected-$k.png here)"
        touch "$work/failed"
    fi
done

wait "$demo"
status=$?
demo=
expected="This was a PC-version for debugging [Kestr->TK]
First presented on Drevon 2005 demoparty in Czech Republic."
out=$(tr -d '\r' <"$work/run/out.txt")
if [ "$status" -ne 0 ] || [ "$out" != "$expected" ]; then
    echo "status $status (want 0), stdout:"; echo "$out"; echo "stderr:"; tr -d '\r' <"$work/run/err.txt"
    exit 1
fi
echo "status 0 and the closing message"

awk '
BEGIN { scenes = 0; flips = 0; refs = 0 }
FNR == NR && $1 == "scene" { name[scenes] = $2; first[scenes] = $5; first_ticks[scenes] = $6; end = $4; scenes++; next }
FNR == NR && $1 == "presents" { presents = $2; next }
FNR == NR && $1 == "present" { ref[refs++] = $2; next }
FNR == NR && $1 == "ticks_per_second" { tps = $2; next }
FNR == NR { next }
$1 == "M" { mode = $2 }
$1 == "F" { flip[flips++] = $2 }
$1 == "Q" { quit = $2 }
END {
    if (flips != presents) { printf "%d presents measured, %d on the timeline\n", flips, presents; exit 1 }
    # A stall (the program held up for over a quarter of a second, or behind by that much after
    # shorter holds, on a busy machine) moves the rest of the run on, as the pace means it to, where a
    # smaller delay is caught up within a few presents. So a scene is measured without the steps in
    # the settled lateness of the presents (the least lateness of the next 30) of over 20 ms; a
    # clock that drifts moves it by a fraction of a millisecond a present and stays in the measure.
    for (i = 0; i < flips; i++) late[i] = flip[i] - mode - ref[i] * 1e9 / tps
    scene = 0; last = 0
    for (i = 0; i < flips; i++) {
        # A step at a present lies between it and the present before, in the scene of the latter.
        while (scene + 1 < scenes && i - 1 >= first[scene + 1]) scene++
        settled = late[i]
        for (j = i + 1; j < flips && j <= i + 30; j++) if (late[j] < settled) settled = late[j]
        if (settled - last > 2e7) {
            stalled[scene] += settled - last
            printf "the pace moved on by %.0f ms at present %d (%s)\n", (settled - last) / 1e6, i, name[scene]
        }
        last = settled
    }
    bad = 0
    for (k = 0; k < scenes; k++) {
        from_ref = k == 0 ? 0 : first_ticks[k]
        to_ref = k + 1 < scenes ? first_ticks[k + 1] : end
        from = k == 0 ? mode : flip[first[k]]
        to = k + 1 < scenes ? flip[first[k + 1]] : quit
        r = (to_ref - from_ref) / tps; m = (to - from - stalled[k]) / 1e9
        d = m / r - 1
        printf "%-16s reference %8.3f s, measured %8.3f s%s, %+.3f %%\n", name[k], r, m,
               (stalled[k] > 0 ? sprintf(" (without %.3f s the pace moved on)", stalled[k] / 1e9) : ""), 100 * d
        # What is left after the steps is lateness the pace had not caught up yet at the ends of the
        # scene, and on a machine too busy to draw every frame within its retrace the run falling behind
        # a little at each present, which the pace lets it do. A quiet machine plays each scene within a
        # few milliseconds (bench/win_timeline.sh prints the figures). Busy, the title cards took 187 ms
        # more after a stall, and with a busy process on every core beside the flash and wipes 1.5 s
        # more (21.5 %, a palette call under wine costs milliseconds): a scene may be short by at most
        # 0.4 s (the pace never runs ahead) and long by at most 0.4 s or 45 %, about twice those.
        late_bound = 0.45 * r > 0.4 ? 0.45 * r : 0.4
        if (r - m > 0.4) { bad = 1; printf "%-16s short by more than 0.4 s\n", name[k] }
        if (m - r > late_bound) { bad = 1; printf "%-16s long by more than %.3f s\n", name[k], late_bound }
    }
    printf "whole run: reference %.3f s, measured %.3f s\n", end / tps, (quit - mode) / 1e9
    exit bad
}' "$work/reference.txt" "$work/run/timing.txt" || { failed=1; cp "$work/run/timing.txt" "$PWD/whole_run-timing.txt"; }
[ -e "$work/failed" ] && failed=1
exit $failed
